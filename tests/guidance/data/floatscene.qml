import QtQuick 2.15
import QtQuick.Window 2.15

Window {
    width: 200
    height: 100
    visible: false
    flags: Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    property string hostText: typeof TestSceneHost !== "undefined" && TestSceneHost ? TestSceneHost.objectName : ""

    // Scene functions as the module calls them: by name, with variant arguments.
    function describe(name, values) {
        return { "name": name, "count": values.length, "values": values }
    }
    function nothing() {
    }
}
