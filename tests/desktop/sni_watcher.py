'''A stand-in for a tray host's org.kde.StatusNotifierWatcher, as python-dbusmock template.

Items register with RegisterStatusNotifierItem (an object path, taken with the caller's bus
name, or a bus name) and are listed in RegisteredStatusNotifierItems as "<bus name><path>".
IsStatusNotifierHostRegistered is true, as where a panel shows the items, unless the parameter
{"host": false} starts it without a host; RegisterStatusNotifierHost then turns it true.
'''

import dbus
import dbus.service

BUS_NAME = 'org.kde.StatusNotifierWatcher'
MAIN_OBJ = '/StatusNotifierWatcher'
MAIN_IFACE = 'org.kde.StatusNotifierWatcher'
SYSTEM_BUS = False


def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, {
        'IsStatusNotifierHostRegistered': dbus.Boolean(parameters.get('host', True)),
        'ProtocolVersion': dbus.Int32(0),
        'RegisteredStatusNotifierItems': dbus.Array([], signature='s'),
    })


@dbus.service.method(MAIN_IFACE, in_signature='s', out_signature='', sender_keyword='sender')
def RegisterStatusNotifierItem(self, service, sender):
    item = sender + service if service.startswith('/') else service + '/StatusNotifierItem'
    items = list(self.props[MAIN_IFACE]['RegisteredStatusNotifierItems']) + [item]
    self.log(f'RegisterStatusNotifierItem {item}')
    self.Set(MAIN_IFACE, 'RegisteredStatusNotifierItems', dbus.Array(items, signature='s'))
    self.EmitSignal(MAIN_IFACE, 'StatusNotifierItemRegistered', 's', [item])


@dbus.service.method(MAIN_IFACE, in_signature='s', out_signature='')
def RegisterStatusNotifierHost(self, service):
    self.log(f'RegisterStatusNotifierHost {service}')
    self.Set(MAIN_IFACE, 'IsStatusNotifierHostRegistered', dbus.Boolean(True))
    self.EmitSignal(MAIN_IFACE, 'StatusNotifierHostRegistered', '', [])
