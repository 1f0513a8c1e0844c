#!/usr/bin/env python3
"""A classroom day over real host processes, driven as a user drives them.

Each host runs with --automation SOCKET, which only answers where things are on the screen; every
click, drag and key goes through the X server (xdotool). Usage (scripts/demo calls it):

    classroom-day.py --bin BUILD/bin DIR

DIR gets school/ (the school every host shares), one data folder per user, the hosts' output in
logs/, and screenshots/ with index.html. A step that does not come about prints what it waited
for and ends the run with status 1; the screenshots taken so far and the summary stay.
"""

import argparse
import datetime
import html
import json
import os
import socket
import struct
import subprocess
import sys
import time
import zlib

# Waits are on what the screen shows; these limits only end a run that is stuck.
STEP_TIMEOUT_S = 60
SLOW_TIMEOUT_S = 180


class StepFailed(Exception):
    pass


class Day:
    def __init__(self, folder, bin_dir):
        self.folder = os.path.abspath(folder)
        self.bin_dir = bin_dir
        self.school = os.path.join(self.folder, "school")
        self.shots_dir = os.path.join(self.folder, "screenshots")
        self.logs_dir = os.path.join(self.folder, "logs")
        self.files_dir = os.path.join(self.folder, "files")
        for d in (self.shots_dir, self.logs_dir, self.files_dir):
            os.makedirs(d, exist_ok=True)
        self.started = time.monotonic()
        self.shots = []  # (file, caption, clock, seconds since start)
        self.step_name = ""
        self.hosts = []
        # A key left down by an earlier run on the same display would change every click.
        xdotool("keyup", "Alt_L", "Alt_R", "Control_L", "Control_R", "Shift_L", "Shift_R",
                "Super_L")

    def step(self, text):
        self.step_name = text
        now = datetime.datetime.now().strftime("%H:%M:%S")
        print("[%s +%6.1fs] %s" % (now, time.monotonic() - self.started, text), flush=True)

    def shot(self, host, caption):
        name = "%02d-%s.png" % (len(self.shots) + 1, host.label)
        path = os.path.join(self.shots_dir, name)
        host.ask({"cmd": "screenshot", "path": path})
        self.shots.append((name, caption, datetime.datetime.now().strftime("%H:%M:%S"),
                           time.monotonic() - self.started))
        self.write_summary()

    def write_summary(self, failure=None):
        rows = []
        for name, caption, clock, seconds in self.shots:
            rows.append(
                '<figure><a href="%s"><img src="%s" alt="%s"></a>'
                "<figcaption><b>%s</b> · %s (+%.0f s)</figcaption></figure>"
                % (html.escape(name), html.escape(name), html.escape(caption),
                   html.escape(caption), clock, seconds))
        status = ("<p class=fail>Stopped: %s</p>" % html.escape(failure)) if failure else ""
        page = """<!DOCTYPE html>
<html lang="zh"><head><meta charset="utf-8"><title>A classroom day</title>
<style>
body { font-family: sans-serif; margin: 16px; background: #f4f6f8; }
main { display: grid; grid-template-columns: repeat(auto-fill, minmax(300px, 1fr)); gap: 12px; }
figure { margin: 0; background: #fff; padding: 6px; border-radius: 6px; }
img { width: 100%%; border: 1px solid #d0d7de; }
figcaption { font-size: 13px; margin-top: 4px; }
.fail { color: #b42318; font-weight: bold; }
</style></head><body>
<h1>A classroom day</h1>
<p>School: %s · %d screens</p>%s
<main>
%s
</main></body></html>
""" % (html.escape(self.school), len(self.shots), status, "\n".join(rows))
        with open(os.path.join(self.shots_dir, "index.html"), "w", encoding="utf-8") as f:
            f.write(page)

    def host(self, user, label, log=None):
        host = Host(self, user, label, log)
        self.hosts.append(host)
        return host

    def stop_all(self):
        for host in self.hosts:
            host.kill()


class Host:
    """One classroom host process and the means to see and touch its windows."""

    def __init__(self, day, user, label, log=None):
        self.day = day
        self.user = user
        self.label = label
        self.data_dir = os.path.join(day.folder, label)
        self.socket_path = os.path.join(day.folder, label + ".sock")
        self.log = open(os.path.join(day.logs_dir, (log or label) + ".log"), "w")
        self.process = subprocess.Popen(
            [os.path.join(day.bin_dir, "classroom"), "--user", str(user),
             "--data-dir", self.data_dir, "--school", day.school,
             "--automation", self.socket_path],
            stdout=self.log, stderr=subprocess.STDOUT)
        self.connection = None
        self.wait_for("the host to answer on its automation socket", self._connect,
                      timeout=SLOW_TIMEOUT_S)
        self.wait_for("user %d to be signed in" % user,
                      lambda: self.ask({"cmd": "state"}).get("user") == user)

    # --- seeing -------------------------------------------------------------------------------

    def _connect(self):
        if self.process.poll() is not None:
            raise StepFailed("the host of %s ended with status %s (see logs/%s.log)"
                             % (self.label, self.process.returncode, self.label))
        try:
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.connect(self.socket_path)
        except OSError:
            return False
        self.connection = s.makefile("rwb")
        return True

    def ask(self, request):
        if self.process.poll() is not None:
            raise StepFailed("the host of %s ended with status %s (see logs/%s.log)"
                             % (self.label, self.process.returncode, self.label))
        self.connection.write(json.dumps(request).encode() + b"\n")
        self.connection.flush()
        line = self.connection.readline()
        if not line:
            raise StepFailed("the host of %s closed its automation socket" % self.label)
        answer = json.loads(line)
        if not answer.get("ok"):
            raise StepFailed("the host of %s refused %s: %s"
                             % (self.label, json.dumps(request, ensure_ascii=False),
                                answer.get("error")))
        return answer

    def find(self, **query):
        request = {"cmd": "find"}
        request.update(query)
        return [i for i in self.ask(request)["items"] if i["visible"]]

    def text_of(self, name):
        """The text of a named item, also while it is slid away (a clock under hidden bars)."""
        items = self.ask({"cmd": "find", "name": name, "all": True})["items"]
        return items[0]["text"] if items else ""

    def windows(self):
        return self.ask({"cmd": "windows"})["windows"]

    def has_window(self, text):
        return any(text in w["title"] or text in w["source"] or text == w["objectName"]
                   for w in self.windows())

    def wait_for(self, what, condition, timeout=STEP_TIMEOUT_S):
        deadline = time.monotonic() + timeout
        while True:
            result = condition()
            if result:
                return result
            if time.monotonic() > deadline:
                raise StepFailed("waited %d s for %s" % (timeout, what))
            time.sleep(0.2)

    def wait_item(self, what=None, timeout=STEP_TIMEOUT_S, enabled=True, **query):
        def found():
            items = [i for i in self.find(**query) if i["enabled"] or not enabled]
            return items[0] if items else None
        return self.wait_for(what or describe_query(query), found, timeout)

    def wait_gone(self, what=None, timeout=STEP_TIMEOUT_S, **query):
        return self.wait_for("%s to go away" % (what or describe_query(query)),
                             lambda: not self.find(**query), timeout)

    # --- touching -----------------------------------------------------------------------------

    def click(self, what=None, offset=None, double=False, **query):
        item = self.wait_item(what, **query)
        # Positioners place their items when the scene is next drawn; ask again once they rest.
        time.sleep(0.15)
        item = self.wait_item(what, **query)
        x, y, w, h = item["rect"]
        px, py = (x + w // 2, y + h // 2) if offset is None else (x + offset[0], y + offset[1])
        self.click_at(px, py, double)
        return item

    def click_at(self, x, y, double=False):
        xdotool("mousemove", str(x), str(y))
        time.sleep(0.1)
        xdotool("click", "--repeat", "2" if double else "1", "--delay", "80", "1")
        time.sleep(0.3)

    def drag(self, points, step_s=0.02):
        x, y = points[0]
        xdotool("mousemove", str(x), str(y))
        xdotool("mousedown", "1")
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            for i in range(1, 11):
                xdotool("mousemove", str(x0 + (x1 - x0) * i // 10), str(y0 + (y1 - y0) * i // 10))
                time.sleep(step_s)
        xdotool("mouseup", "1")
        time.sleep(0.3)

    def type(self, text):
        xdotool("type", "--delay", "30", text)
        time.sleep(0.2)

    def web_item(self, text, what=None, timeout=STEP_TIMEOUT_S, **query):
        def found():
            request = {"cmd": "webfind", "text": text}
            request.update(query)
            items = self.ask(request)["items"]
            return items[0] if items else None
        return self.wait_for(what or 'the page element "%s"' % text, found, timeout)

    def click_web(self, text, what=None, **query):
        """Clicks an element of a web page, scrolling the page with the wheel until it shows."""
        item = self.web_item(text, what, **query)
        for _ in range(20):
            if item["visible"]:
                break
            x, y, w, h = item["rect"]
            # Wheel over the page, away from the element's column, towards the element.
            xdotool("mousemove", "960", "540", "click", "5" if y > 540 else "4")
            time.sleep(0.3)
            item = self.web_item(text, what, **query)
        x, y, w, h = item["rect"]
        self.click_at(x + w // 2, y + h // 2)
        return item

    def close_window(self, title):
        """Closes a window the way its title bar does (the window manager's Alt+F4)."""
        window = self.wait_for("the window %s" % title, lambda: next(
            (w for w in self.windows() if w["title"] == title), None))
        x, y, w, h = window["rect"]
        # A click inside makes it the active window, which the window manager's key closes.
        self.click_at(x + w // 2, y + h // 2)
        self.key("alt+F4")
        self.wait_for("the window %s to close" % title, lambda: not self.has_window(title))

    def key(self, *keys):
        xdotool("key", *keys)
        time.sleep(0.3)

    def choose_file(self, dialog_title, path):
        """Answers a file dialog as a user does: the path typed into its name field, Enter."""
        self.click("the file name field of %s" % dialog_title, window=dialog_title,
                   name="fileNameEdit")
        self.key("ctrl+a")
        self.type(path)
        self.key("Return")
        self.wait_for("the file dialog %s to close" % dialog_title,
                      lambda: not self.has_window(dialog_title))

    def message(self, texts, timeout=SLOW_TIMEOUT_S):
        """Waits for one of the short messages and returns its text."""
        def shown():
            for text in texts:
                if self.find(text=text):
                    return text
            return None
        return self.wait_for("one of the messages %s" % " / ".join(texts), shown, timeout)

    def end(self, timeout=SLOW_TIMEOUT_S):
        """Closes the module's home, signs out on the toolbar and cancels the sign-in that
        follows: the host ends."""
        if any(w["title"] == "导学案" for w in self.windows()):
            # 导学案 on the toolbar brings the home to the front, where its × can be reached.
            self.click(window="课堂工具栏", text="导学案")
            time.sleep(0.5)
            self.click("the home's close button", window="导学案", name="closeButton")
            self.wait_for("the home to close",
                          lambda: not any(w["title"] == "导学案" for w in self.windows()))
        self.click("退出登录 on the toolbar", window="课堂工具栏", name="signOut")
        self.click("取消 in the sign-in dialog", window="登录智慧课堂", text="取消")
        try:
            self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise StepFailed("waited %d s for the host of %s to end" % (timeout, self.label))
        if self.process.returncode != 0:
            raise StepFailed("the host of %s ended with status %d (see logs/%s.log)"
                             % (self.label, self.process.returncode, self.label))

    def kill(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def describe_query(query):
    parts = []
    for key in ("name", "text", "class"):
        if key in query:
            parts.append('%s "%s"' % (key, query[key]))
    if "window" in query:
        parts.append('in the window "%s"' % query["window"])
    return "the item with " + " ".join(parts)


def xdotool(*arguments):
    done = subprocess.run(["xdotool"] + list(arguments), stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        raise StepFailed("xdotool %s failed: %s" % (" ".join(arguments), done.stderr.strip()))


# --- the files the teacher brings along --------------------------------------------------------

def write_png(path, width, height, colour):
    """A picture: a coloured disc on white, written without any imaging library."""
    cx, cy, r2 = width / 2, height / 2, (min(width, height) / 2 - 4) ** 2
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            inside = (x - cx) ** 2 + (y - cy) ** 2 <= r2
            rows.extend(colour if inside else (255, 255, 255))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 6)))
        f.write(chunk(b"IEND", b""))


def write_slides(folder):
    """A one-slide presentation, made from an OpenDocument text by LibreOffice."""
    source = os.path.join(folder, "slides.fodp")
    with open(source, "w", encoding="utf-8") as f:
        f.write("""<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.presentation">
<office:body><office:presentation>
<draw:page draw:name="one"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="20cm" svg:height="3cm">
<draw:text-box><text:p>Rational numbers</text:p></draw:text-box></draw:frame></draw:page>
</office:presentation></office:body></office:document>
""")
    profile = os.path.join(folder, "lo-profile")
    subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless",
                    "--convert-to", "pptx", "--outdir", folder, source],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    path = os.path.join(folder, "slides.pptx")
    if not os.path.isfile(path):
        raise StepFailed("LibreOffice made no slides.pptx")
    return path


# --- the day -----------------------------------------------------------------------------------

QUESTIONS = ["[单选题] 负数的识别", "[多选题] 有理数的识别", "[判断题] 零的性质"]
CASE_NAME = "Rational numbers"
MESSAGE = "Thank you, teacher"
REMARK = "Look at page 1"
QUESTION_NAMES = ["负数的识别", "有理数的识别", "零的性质"]
# Single choice right (C), multiple choice wrong (A and B of ABD), judgement right (对).
ANSWERS_2001 = ["C. -2", "A. -3", "B. 0.5", "对"]
CHAPTER = "第一章 有理数"


def teacher_records(day, files):
    day.step("teacher 1001 signs in")
    t = day.host(1001, "teacher-1001")
    t.wait_item(window="课堂工具栏", text="新建导学案")
    day.shot(t, "Teacher 1001 signed in: the classroom desktop and the toolbar")

    day.step("teacher 1001 starts a new case: 新建导学案 › 交互微课(推荐)")
    t.click(window="课堂工具栏", text="新建导学案")
    t.wait_item(text="交互微课(推荐)")
    day.shot(t, "新建导学案: the kinds of case")
    t.click(text="交互微课(推荐)")
    t.wait_item("the recording window's record button", name="recordButton",
                timeout=SLOW_TIMEOUT_S)
    t.wait_item(name="timeLabel", text="00:00")
    day.shot(t, "The recording window")

    day.step("teacher 1001 records page 1: silence, strokes and a picture")
    t.click(name="recordButton")
    # Without a microphone the window asks once whether to record silence.
    t.click("the question whether to record silence", name="confirmOk", text="静音录制")
    t.wait_item("the recording to run", name="stateLabel", text="正在录制", contains=True)
    t.drag([(300, 300), (700, 420), (900, 300)])
    t.drag([(300, 560), (620, 620), (980, 540)])
    t.click(name="pictureButton")
    t.click(name="localPictureButton")
    t.choose_file("导入本地图片", files["picture"])
    time.sleep(1.0)
    day.shot(t, "Page 1 while recording: strokes and a picture")

    day.step("teacher 1001 records page 2: a slide and a stroke over it")
    t.click(name="slidesButton")
    t.choose_file("导入PPT", files["slides"])
    t.wait_item("the slide's page", name="pageLabel", text="2 / 2", timeout=SLOW_TIMEOUT_S)
    t.wait_gone("the slides' progress", name="pptProgress")
    # The slide's page settles a moment after it shows.
    time.sleep(2.0)
    # The pen again unless it is the tool already: pressing the tool in use opens its picker.
    if not t.wait_item(name="penButton").get("checked"):
        t.click(name="penButton")
    t.drag([(400, 700), (800, 760), (1200, 700)])
    t.drag([(400, 820), (800, 880), (1200, 820)])
    time.sleep(1.0)
    day.shot(t, "A slide page while recording")
    t.click(name="recordButton")
    t.wait_item("the recording to pause", name="stateLabel", text="已暂停", contains=True)
    return t


def teacher_adds_checkpoints(day, t, files):
    day.step("teacher 1001 previews the lesson")
    t.click(name="previewButton", window="Footer")
    slider = t.wait_item("the preview's time line", name="slider", timeout=SLOW_TIMEOUT_S)
    t.wait_for("the lesson's length", lambda: t.find(name="durationText")
               and t.find(name="durationText")[0]["text"] not in ("", "00:00"))
    day.shot(t, "预览: the lesson plays back")

    day.step("teacher 1001 adds a checkpoint with three bank questions")
    x, y, w, h = slider["rect"]
    t.click_at(x + w * 30 // 100, y + h // 2)
    t.click(name="addCheckpointButton")
    t.click(name="insertBankQuestion")
    t.wait_item("the question bank's list", window="从题库选题", text=QUESTIONS[0])
    for question in QUESTIONS:
        t.click(window="从题库选题", text=question)
        t.key("space")
        t.wait_for("%s to be ticked" % question, lambda: any(
            i.get("checked") for i in t.find(window="从题库选题", text=question)))
    day.shot(t, "从题库选题: three questions of three kinds")
    t.click(window="从题库选题", text="插入所选题目")
    t.wait_gone("the question bank", window="从题库选题", text="插入所选题目")
    t.wait_for("the checkpoint to hold the three questions",
               lambda: all(t.find(text=name) for name in QUESTION_NAMES))
    day.shot(t, "The checkpoint with its questions")

    day.step("teacher 1001 adds a checkpoint with a textbook page and a remark")
    t.click_at(x + w * 65 // 100, y + h // 2)
    t.click(name="addCheckpointButton")
    t.click(name="insertBookPage")
    t.wait_item("the textbook's pages", window="选择教材页", text="第1页")
    t.click(window="选择教材页", text="第1页")
    t.key("space")
    t.click(window="选择教材页", text="插入")
    t.wait_gone("the page chooser", window="选择教材页", text="插入")
    t.wait_item("the page in the checkpoint", text="第1页")
    t.click(name="remarkField")
    t.type(REMARK)
    t.key("Return")
    day.shot(t, "The second checkpoint: a textbook page and a remark")

    day.step("teacher 1001 adds the attachment")
    t.click(name="materialButton")
    t.click(name="addMaterialButton")
    t.choose_file("添加学习资料", files["attachment"])
    t.wait_item("the attachment in the list", text=os.path.basename(files["attachment"]),
                contains=True)
    day.shot(t, "学习资料: the attachment")


def teacher_publishes(day, t):
    day.step("teacher 1001 finishes: 完成录制 opens the save form")
    t.click(text="完成录制", window="RecordingHeader")
    t.wait_item("the save form", name="saveName", timeout=SLOW_TIMEOUT_S)
    t.click(name="saveName")
    t.key("ctrl+a")
    t.type(CASE_NAME)
    t.click(name="folderEdit")
    t.click(name="typeTab0")
    t.click(name="gradeRowChip0")
    t.click(name="subjectRowChip1")
    t.wait_item("the chapters of the book", text=CHAPTER)
    t.click(text=CHAPTER)
    t.click(name="confirmButton")
    t.wait_item("the chosen chapter", name="folderPath", text=CHAPTER, contains=True)
    day.shot(t, "导学案保存信息: name and chapter")

    day.step("teacher 1001 publishes to class 701 in level mode")
    t.click(name="publishButton")
    t.click(name="publishClass_701")
    t.click(name="publishModeLevel")
    day.shot(t, "发布: class 701, 通关模式")
    t.click(name="publishConfirm")
    result = t.message(["发布成功", "打包导学案失败", "上传到云失败", "创建导学案失败",
                        "导学案发布失败"])
    day.shot(t, "The answer: %s" % result)
    if result != "发布成功":
        raise StepFailed("publishing answered %s" % result)


def student_opens(day, user):
    s = day.host(user, "student-%d" % user)
    day.step("student %d opens the case from the module's home" % user)
    s.click(window="课堂工具栏", text="导学案")
    s.wait_item("the case among the unviewed ones", window="导学案", text=CASE_NAME,
                timeout=SLOW_TIMEOUT_S)
    day.shot(s, "Student %d: the home, the case among 未查看" % user)
    # A click opens a case once it is downloaded; until then the home says it is still coming.
    deadline = time.monotonic() + SLOW_TIMEOUT_S
    while True:
        s.click(window="导学案", text=CASE_NAME)
        try:
            s.wait_item("the cover page", name="startButton", timeout=5)
            break
        except StepFailed:
            if time.monotonic() > deadline:
                raise StepFailed("waited %d s for the case to open from the home"
                                 % SLOW_TIMEOUT_S)
    day.shot(s, "Student %d: the cover page" % user)
    return s


def student_plays_to_first_checkpoint(day, s, user):
    day.step("student %d starts watching; the lesson stops at the first checkpoint" % user)
    s.click(name="startButton")
    s.wait_item("the first checkpoint's questions", window="RecordPlayerWindow",
                text="1. " + QUESTION_NAMES[0], timeout=SLOW_TIMEOUT_S)
    day.shot(s, "Student %d: 通关模式 stops at the checkpoint" % user)


def student_finishes(day, s, user):
    day.step("student %d answers the three questions" % user)
    s.click(window="RecordPlayerWindow", text="1. " + QUESTION_NAMES[0])
    s.wait_item("the question view", name="submitButton", window="QuestionRednderer",
                timeout=SLOW_TIMEOUT_S)
    for option in ANSWERS_2001:
        s.click_web(option)
    day.shot(s, "Student %d: the answers" % user)
    s.click(name="submitButton", window="QuestionRednderer")
    s.wait_for("the question view to close", lambda: not s.has_window("QuestionRednderer"))

    day.step("student %d reads the textbook page at the second checkpoint" % user)
    s.wait_item("the second checkpoint's remark", name="tipsRemark", text=REMARK,
                timeout=SLOW_TIMEOUT_S)
    day.shot(s, "Student %d: the second checkpoint, a textbook page and a remark" % user)
    page = s.wait_for("the textbook page's button", lambda: [
        i for i in s.find(window="RecordPlayerWindow", text="第1页", contains=True)])
    x, y, w, h = page[0]["rect"]
    s.click_at(x + w // 2, y + h // 2)
    s.wait_for("the textbook reader", lambda: s.has_window("电子教材"))
    day.shot(s, "Student %d: the textbook reader" % user)
    s.close_window("电子教材")
    # Reading the page passes the checkpoint; its tips close by themselves.
    s.wait_gone("the second checkpoint's tips", name="tipsRemark")

    day.step("student %d watches to the end, writes a message and submits" % user)
    s.wait_for("the lesson's end", lambda: ended(s.text_of("timeText")), timeout=SLOW_TIMEOUT_S)
    submit_with_message(day, s, user, MESSAGE)


def ended(time_text):
    played, _, length = time_text.partition("/")
    return played == length and length not in ("", "00:00")


def submit_with_message(day, s, user, message):
    show_bars(s)
    if message:
        s.click(name="messageButton")
        s.click(name="messageEditor")
        s.type(message)
        day.shot(s, "Student %d: 留言 to the teacher" % user)
        s.click(name="messageClose")
    show_bars(s)
    s.click(name="finishButton")

    def submitted():
        if s.find(text="未能上云", contains=True):
            raise StepFailed("完成观看 answered that the school was not reached")
        return not player_shown(s)
    s.wait_for("the player to close after 完成观看", submitted, timeout=SLOW_TIMEOUT_S)
    s.wait_for("the player's caption bar to go with it", lambda: not any(
        w["objectName"] == "captionWindow" for w in s.windows()))
    day.shot(s, "Student %d: after 完成观看" % user)


def player_shown(s):
    return any(w["objectName"] == "RecordPlayerWindow" for w in s.windows())


def show_bars(s):
    """The player's bars hide after a while; over a board lesson the control bar leaves a strip
    at the bottom of the screen, and touching it brings both bars back."""
    if not s.find(name="finishButton"):
        window = s.wait_for("the player's window", lambda: next(
            (w for w in s.windows() if w["objectName"] == "RecordPlayerWindow"), None))
        x, y, w, h = window["rect"]
        s.click_at(x + w // 2, y + h - 4)
        s.wait_item("the player's bars", name="finishButton")


def teacher_reads_statistics(day):
    day.step("teacher 1001 signs in again and opens the statistics of the sent case")
    t = day.host(1001, "teacher-1001", log="teacher-1001-statistics")
    t.click(window="课堂工具栏", text="导学案")
    panel = t.wait_item("the home's 已发布 panel", window="导学案", name="donePanel")
    px, py, pw, ph = panel["rect"]

    def sent_row():
        for row in t.find(window="导学案", text=CASE_NAME):
            x, y, w, h = row["rect"]
            if px <= x + w // 2 <= px + pw:
                return row
        return None
    row = t.wait_for("the case among 已发布", sent_row, timeout=SLOW_TIMEOUT_S)
    day.shot(t, "Teacher 1001: the home, the case among 已发布")
    x, y, w, h = row["rect"]
    t.click_at(x + w // 2, y + h // 2)
    t.wait_for("the statistics window", lambda: t.has_window("导学案统计"),
               timeout=SLOW_TIMEOUT_S)
    for tab in ("统计概要", "观看统计", "试题统计", "附件统计", "学生反馈"):
        day.step("teacher 1001 reads %s" % tab)
        t.click(window="导学案统计", text=tab)
        if tab == "学生反馈":
            t.wait_item("2001's message", window="导学案统计", text=MESSAGE)
        time.sleep(0.5)
        day.shot(t, "Teacher 1001: statistics, %s" % tab)
    t.click(window="导学案统计", text="关闭")
    t.wait_for("the statistics window to close", lambda: not t.has_window("导学案统计"))
    day.step("teacher 1001 signs out")
    t.end()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, help="the folder holding classroom")
    parser.add_argument("folder")
    parser.add_argument("--students-only", action="store_true",
                        help="skip the teacher: the school in FOLDER has the case already")
    args = parser.parse_args()
    day = Day(args.folder, args.bin)
    failure = None
    try:
        day.step("writing the teacher's files into %s" % day.files_dir)
        files = {"picture": os.path.join(day.files_dir, "picture.png"),
                 "attachment": os.path.join(day.files_dir, "worksheet.txt")}
        write_png(files["picture"], 320, 240, (230, 126, 34))
        with open(files["attachment"], "w", encoding="utf-8") as f:
            f.write("Worksheet: rational numbers\n")
        files["slides"] = write_slides(day.files_dir)
        if not args.students_only:
            t = teacher_records(day, files)
            teacher_adds_checkpoints(day, t, files)
            teacher_publishes(day, t)
            day.step("teacher 1001 signs out")
            t.end()
        s = student_opens(day, 2001)
        student_plays_to_first_checkpoint(day, s, 2001)
        student_finishes(day, s, 2001)
        day.step("student 2001 signs out")
        s.end()

        s = student_opens(day, 2002)
        student_plays_to_first_checkpoint(day, s, 2002)
        day.step("student 2002 stops at the first checkpoint and submits what was watched")
        s.click(name="tipsClose")
        submit_with_message(day, s, 2002, None)
        day.step("student 2002 signs out")
        s.end()

        s = student_opens(day, 2003)
        day.step("student 2003 only looks at the cover page and leaves")
        s.click(name="closeButton", window="CoverPagePreview")
        s.wait_gone("the cover page", name="startButton")
        day.shot(s, "Student 2003: left without watching")
        day.step("student 2003 signs out")
        s.end()

        teacher_reads_statistics(day)
    except StepFailed as error:
        failure = "%s: %s" % (day.step_name, error)
        print("FAILED at step \"%s\": %s" % (day.step_name, error), file=sys.stderr, flush=True)
        for host in day.hosts:
            if host.process.poll() is None:
                try:
                    day.shot(host, "The screen when the step failed")
                    for window in host.windows():
                        print("  %s shows %s" % (host.label, json.dumps(window, ensure_ascii=False)),
                              file=sys.stderr, flush=True)
                except StepFailed:
                    pass
    finally:
        day.write_summary(failure)
        day.stop_all()
    return 1 if failure else 0


if __name__ == "__main__":
    sys.exit(main())
