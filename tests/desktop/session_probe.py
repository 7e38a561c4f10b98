#!/usr/bin/python3
'''session_probe.py COMMAND...: what the desktop tests ask of the test's session bus.

  tray-item                  waits up to 90 s for an item at the tray watcher (sni_watcher.py)
                             and prints its Id, Title and Status, one per line
  tray-click LABEL           clicks the item's menu entry labelled LABEL
  notified                   prints the summary and body of every notification sent to the
                             mock notification server, "summary|body" one per line
  launch-action FILE ACTION  starts the desktop entry FILE's action ACTION as a desktop does
'''

import sys
import time

import dbus

PROPS = 'org.freedesktop.DBus.Properties'
WATCHER = 'org.kde.StatusNotifierWatcher'


def tray_item(bus):
    watcher = bus.get_object(WATCHER, '/StatusNotifierWatcher')
    for _ in range(900):
        items = watcher.Get(WATCHER, 'RegisteredStatusNotifierItems', dbus_interface=PROPS)
        if items:
            name, _, path = str(items[0]).partition('/')
            return bus.get_object(name, '/' + path), name
        time.sleep(0.1)
    sys.exit('no tray item registered')


def menu_entries(layout):
    entry_id, props, children = layout
    yield int(entry_id), str(props.get('label', ''))
    for child in children:
        yield from menu_entries(child)


def main(args):
    bus = dbus.SessionBus()
    if args[0] == 'tray-item':
        item, _ = tray_item(bus)
        for prop in ('Id', 'Title', 'Status'):
            print(item.Get('org.kde.StatusNotifierItem', prop, dbus_interface=PROPS))
    elif args[0] == 'tray-click':
        item, name = tray_item(bus)
        menu = bus.get_object(name, item.Get('org.kde.StatusNotifierItem', 'Menu',
                                             dbus_interface=PROPS))
        _, layout = menu.GetLayout(0, -1, ['label'], dbus_interface='com.canonical.dbusmenu')
        for entry_id, label in menu_entries(layout):
            if label.replace('_', '') == args[1]:
                menu.Event(entry_id, 'clicked', dbus.Int32(0, variant_level=1), dbus.UInt32(0),
                           dbus_interface='com.canonical.dbusmenu')
                return
        sys.exit(f'no menu entry {args[1]!r}: {list(menu_entries(layout))}')
    elif args[0] == 'notified':
        server = bus.get_object('org.freedesktop.Notifications', '/org/freedesktop/Notifications')
        for _, call in server.GetMethodCalls('Notify', dbus_interface='org.freedesktop.DBus.Mock'):
            print(f'{call[3]}|{call[4]}')
    elif args[0] == 'launch-action':
        import gi
        gi.require_version('Gio', '2.0')
        from gi.repository import Gio
        Gio.DesktopAppInfo.new_from_filename(args[1]).launch_action(args[2], None)
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main(sys.argv[1:])
