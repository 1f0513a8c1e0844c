#pragma once

// The notifications the module acts on, compared in table order as exact, case-sensitive text;
// the first equal name decides. Receivers that are not part of the module yet are reached from
// their row of the table once they are.

#include <QString>
#include <QStringList>
#include <QVariant>

class UserInterface;

namespace NotifyDispatch {

enum Route {
    NoRoute = 0,
    SignOut = 1,
    SignOutAgain,
    SignIn,
    ClassesChanged,
    ModuleToFront,
    ModuleToFrontAgain,
    MinimizeAllWindows,
    RestoreWindowStack,
    BookQuestionsInserted,
    BookPagesInserted,
    PersonalInfoChanged,
    BookReaderClosed,
    CreateGuidance,
};

// The names of the table, in the order they are compared.
QStringList names();
// The route of the first entry whose name equals `name`; NoRoute when none does.
Route routeOf(const QString &name);

// Payload readers: a missing payload or one of another type reads as "", 0 or an empty map.
QString payloadString(const QVariant *payload);
int payloadInt(const QVariant *payload);
QVariantMap payloadMap(const QVariant *payload);

// Runs the route's effect for the signed-in user.
void dispatch(Route route, UserInterface *user, int userId, QVariant *payload);

// Sign-in starts the updaters of the user's role; sign-out stops and frees all of them.
void signIn(UserInterface *user, int userId);
void signOut(UserInterface *user, int userId);

} // namespace NotifyDispatch
