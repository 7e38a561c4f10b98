'''A stand-in for xdg-desktop-portal's GlobalShortcuts interface, as python-dbusmock template.

CreateSession and BindShortcuts answer at once with a Response signal on the request object
the caller predicts from its handle token. Tests fire a shortcut with the Mock interface:
EmitSignal on org.freedesktop.portal.GlobalShortcuts "Activated" (osta{sv}).
'''

import dbus
import dbus.service
from dbusmock import mockobject

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.GlobalShortcuts'
SYSTEM_BUS = False
REQUEST_IFACE = 'org.freedesktop.portal.Request'


def load(mock, parameters):
    mock.AddProperty(MAIN_IFACE, 'version', dbus.UInt32(1))
    mock.bound = []


def request_path(sender, token):
    return f'{MAIN_OBJ}/request/{sender[1:].replace(".", "_")}/{token}'


def respond(mock, path, results):
    if path not in mockobject.objects:
        mock.AddObject(path, REQUEST_IFACE, {}, [])
    mockobject.objects[path].EmitSignal(REQUEST_IFACE, 'Response', 'ua{sv}', [dbus.UInt32(0), results])


@dbus.service.method(MAIN_IFACE, in_signature='a{sv}', out_signature='o', sender_keyword='sender')
def CreateSession(self, options, sender):
    path = request_path(sender, options['handle_token'])
    session = f'{MAIN_OBJ}/session/{sender[1:].replace(".", "_")}/{options["session_handle_token"]}'
    self.log(f'CreateSession {session}')
    respond(self, path, dbus.Dictionary({'session_handle': dbus.String(session)}, signature='sv'))
    return dbus.ObjectPath(path)


@dbus.service.method(MAIN_IFACE, in_signature='oa(sa{sv})sa{sv}', out_signature='o',
                     sender_keyword='sender')
def BindShortcuts(self, session, shortcuts, parent, options, sender):
    path = request_path(sender, options['handle_token'])
    self.bound = [(str(s[0]), str(s[1].get('preferred_trigger', ''))) for s in shortcuts]
    self.log(f'BindShortcuts {session} {self.bound}')
    respond(self, path, dbus.Dictionary({'shortcuts': dbus.Array([], signature='(sa{sv})')},
                                        signature='sv'))
    return dbus.ObjectPath(path)
