#!/usr/bin/env python3
"""Drives a running kyrin-eval --simulate through AT-SPI, as a screen reader or an automation
tool does. Run by scripts/accessibility-check.sh, which starts the display, the buses and the
program. Prints the Alarms window's tree (role, name, labelled-by, description) and chooses
option buttons with their one action, "Toggle", checking that the sensor took each word.
"""
import subprocess
import sys
import time

import pyatspi

APP = "kyrin-eval"


def wait_for(find, what, seconds=20.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    sys.exit(f"not found: {what}")


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == APP:
            return app
    return None


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def window(app, title):
    for w in app:
        if w is not None and w.name == title:
            return w
    return None


def find(root, name, role=None):
    for node in walk(root):
        if node.name == name and (role is None or node.getRoleName() == role):
            return node
    return None


def labelled_by(node):
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for i in range(relation.getNTargets()):
                names.append(relation.getTarget(i).name)
    return names


def text_of(node):
    try:
        t = node.queryText()
        return t.getText(0, t.characterCount)
    except NotImplementedError:
        return ""


def do_action(node, action):
    a = node.queryAction()
    names = [a.getName(i) for i in range(a.nActions)]
    if action not in names:
        sys.exit(f"{node.name}: no action {action} among {names}")
    a.doAction(names.index(action))


def checked(node):
    return node.getState().contains(pyatspi.STATE_CHECKED)


def click(node):
    x, y, w, h = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"], check=True)


def menu(app, main_window, *path):
    node = main_window
    for name in path:
        node = wait_for(lambda: next((n for n in walk(app) if n.name == name and "menu" in n.getRoleName()
                                      and n.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)[2] > 0), None),
                        f"menu entry {name}", 5)
        click(node)
        time.sleep(0.5)


def print_tree(root):
    for node in walk(root):
        depth = 0
        parent = node.parent
        while parent is not None and parent != root.parent:
            depth += 1
            parent = parent.parent
        line = f"{'  ' * (depth - 1)}[{node.getRoleName()}] {node.name!r}"
        labels = labelled_by(node)
        if labels:
            line += f"  labelled-by {labels}"
        if node.description:
            line += f"  description {node.description!r}"
        print(line)


def toggle_and_check(win, option, word_label, expected):
    node = wait_for(lambda: find(win, option, "radio button"), option)
    do_action(node, "Toggle")
    shown = wait_for(lambda: (lambda t: t if t == expected else None)(text_of(find(win, word_label))),
                     f"{word_label} showing {expected}", 5)
    print(f"Toggle {option!r}: checked={checked(node)}, {word_label} = {shown}")


def main():
    app = wait_for(application, APP)
    main_window = wait_for(lambda: next((w for w in app if w is not None and "Evaluation" in w.name), None),
                           "the main window")
    print(f"application {app.name!r}, main window {main_window.name!r}")

    # The main window's self-test pair: ON writes the self-test bit, which the Operational
    # Control window then reads back in MSC_CTRL.
    on = wait_for(lambda: find(main_window, "ON", "radio button"), "the self-test option ON")
    do_action(on, "Toggle")
    time.sleep(0.5)
    print(f"Toggle 'ON' (self-test): checked={checked(on)}")

    # Configuration > Alarms, from the keyboard.
    menu(app, main_window, "Configuration", "Alarms")
    alarms = wait_for(lambda: window(app, "ALARM CONFIGURATION AND CONTROL"), "the Alarms window")
    time.sleep(1.0)
    print("\nThe Alarms window as assistive tools see it:")
    print_tree(alarms)
    print()
    for source in (n for n in walk(alarms) if n.getRoleName() == "combo box"):
        print(f"combo box {source.name!r} labelled by {labelled_by(source)}")
    do_action(find(alarms, "Close Window", "push button"), "Press")
    wait_for(lambda: None if window(app, "ALARM CONFIGURATION AND CONTROL") else True, "the Alarms window closed")

    # Configuration > Operation > Sample Rate.
    menu(app, main_window, "Configuration", "Operation", "Sample Rate")
    operation = wait_for(lambda: window(app, "Operational Control"), "the Operational Control window")
    time.sleep(1.0)
    msc = text_of(find(operation, "MSC_CTRL Contents"))
    print(f"MSC_CTRL Contents after the self-test choice = {msc}")
    if msc != "0x0100":
        sys.exit("the self-test choice did not reach the sensor")
    toggle_and_check(operation, "Digital I/O Line 0: Output", "GPIO_CTRL Contents", "0x0001")
    toggle_and_check(operation, "Line 0 Level High", "GPIO_CTRL Contents", "0x0101")
    toggle_and_check(operation, "Digital I/O Line 0: Input", "GPIO_CTRL Contents", "0x0000")
    toggle_and_check(operation, "Data Ready Enable ON", "MSC_CTRL Contents", "0x0004")
    toggle_and_check(operation, "Data Ready Polarity High", "MSC_CTRL Contents", "0x0006")
    toggle_and_check(operation, "Data Ready Enable OFF", "MSC_CTRL Contents", "0x0002")
    do_action(find(operation, "Close Window", "push button"), "Press")
    print("\nall checks passed")


if __name__ == "__main__":
    main()
