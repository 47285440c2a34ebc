#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program as a screen reader meets it, through AT-SPI: the fields
# are named by their labels, the buttons by their captions; after
# "Расчитать" each chart is named by its title and describes its points, and
# after a tick the drawing area describes its circles, with the change of
# description sent to listeners.
#
#   accessibility_e2e.py PROGRAM
#
# Runs inside an X server and a private D-Bus session (accessibility_e2e.sh).
import os
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

program = sys.argv[1]
failures = []


def fail(message):
    failures.append(message)
    print("accessibility_e2e: " + message, file=sys.stderr)


def pump(seconds):
    """Runs the event loop for a while, so listeners hear their events."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if not context.iteration(False):
            time.sleep(0.02)


def wait_for(check, seconds=10):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = check()
        if value:
            return value
        pump(0.1)
    return None


def descendants(acc):
    for child in acc:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "Population":
            return app
    return None


def named(app, role, name):
    found = [a for a in descendants(app) if a.getRoleName() == role and a.name == name]
    return found


def press(app, caption):
    buttons = named(app, "push button", caption)
    if len(buttons) != 1:
        fail(f"{len(buttons)} buttons named «{caption}»")
        return False
    action = buttons[0].queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click"):
            return action.doAction(i)
    return action.doAction(0)


def text_of(acc):
    return acc.queryText().getText(0, -1)


heard = []


def on_description(event):
    heard.append((event.source.description if event.source else None))


pyatspi.Registry.registerEventListener(on_description, "object:property-change:accessible-description")

env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", LC_NUMERIC="ru_RU.UTF-8")
env.pop("LC_ALL", None)
process = subprocess.Popen([program], env=env)
try:
    app = wait_for(application)
    if app is None:
        fail("the program did not appear on the accessibility bus")
        sys.exit(1)
    window = wait_for(lambda: [a for a in app if a is not None and a.name == "Моделирование"])
    if not window:
        fail("no window named Моделирование")

    # The fields, named by their labels: four for the calculation, five in
    # the animated view.
    fields = sorted(a.name for a in descendants(app) if a.getRoleName() == "text")
    want = sorted(["Время", "b", "a", "R", "Время", "Численность", "a", "b", "R"])
    if fields != want:
        fail(f"the fields are named {fields}, not {want}")
    for caption in ("Расчитать", "Запуск", "Сброс"):
        if len(named(app, "push button", caption)) != 1:
            fail(f"no one button named «{caption}»")

    # The charts, by their titles.
    titles = ("Численность от времени", "Численность от b")

    def chart(title):
        found = [a for a in descendants(app) if a.name == title and a.getRoleName() != "label"]
        return found[0] if len(found) == 1 else None

    before = {}
    for title in titles:
        c = chart(title)
        if c is None:
            fail(f"no one chart named «{title}»")
            continue
        before[title] = c.description
        nameless = [a.getRoleName() for a in descendants(c) if not a.name]
        if nameless:
            fail(f"the chart «{title}» holds nameless parts: {nameless}")

    press(app, "Расчитать")
    # 100 generations from the starting texts: points at t = 1 … 100, the
    # first at 100; the sweep: 10 points at b = 0,1 … 1, the first at 100.
    expected = {
        "Численность от времени": [r"\b100\b", r"\b1\b"],
        "Численность от b": [r"\b10\b", r"0,1", r"\b100\b"],
    }
    for title in titles:
        c = chart(title)
        if c is None:
            continue
        description = wait_for(lambda: c.description if c.description != before.get(title) else None, 5)
        if not description:
            fail(f"the chart «{title}» describes the same before and after «Расчитать»: {c.description!r}")
            continue
        for pattern in expected[title]:
            if not re.search(pattern, description):
                fail(f"the chart «{title}» does not describe {pattern}: {description!r}")

    # The drawing area: no circles yet, then the first tick's.
    areas = [a for a in descendants(app) if a.description.startswith("Кругов: ")]
    if len(areas) != 1:
        fail(f"{len(areas)} parts describe circles")
    else:
        area = areas[0]
        if area.description != "Кругов: 0":
            fail(f"before the first tick the area says {area.description!r}")
        heard.clear()
        press(app, "Запуск")
        ticked = wait_for(lambda: area.description != "Кругов: 0", 5)
        press(app, "Пауза")
        pump(0.5)
        population = [a for a in descendants(app) if a.getRoleName() == "text" and a.name == "Численность"]
        if not ticked:
            fail("after «Запуск» no tick changed the area's description")
        elif len(population) == 1:
            n = float(text_of(population[0]).replace(",", "."))
            want = f"Кругов: {round(n)}"
            if area.description != want:
                fail(f"the area says {area.description!r}, the population is {n}: {want!r}")
            if want not in heard:
                fail(f"no listener heard the description change to {want!r} (heard {heard})")
finally:
    process.terminate()
    process.wait()

sys.exit(1 if failures else 0)
