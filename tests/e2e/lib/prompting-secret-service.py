#!/usr/bin/python3
"""A Secret Service whose keyring has to ask the person before it stores.

Serves org.freedesktop.secrets on the session bus named by
DBUS_SESSION_BUS_ADDRESS (a private bus of the test). Only what storing and
looking up a password needs: plain sessions (the encrypted algorithm is
refused as not supported, so clients fall back to plain), the default
collection by alias, an empty search, and CreateItem answered with a prompt. The prompt
completes once the process receives SIGUSR1, as when a person answers the
keyring's dialog.

Standard output, one line each: "ready" once the name is owned, "prompt
shown" when the client shows the prompt, "item stored <service attribute>"
when the prompt completed with the item. The secret itself is never printed.
"""
import signal
import sys

from gi.repository import Gio, GLib

NAME = 'org.freedesktop.secrets'
ROOT = '/org/freedesktop/secrets'
COLLECTION = ROOT + '/collection/login'
SESSION = ROOT + '/session/s1'
ITEM = COLLECTION + '/1'

INTERFACES = Gio.DBusNodeInfo.new_for_xml("""
<node>
  <interface name="org.freedesktop.Secret.Service">
    <method name="OpenSession">
      <arg type="s" direction="in"/><arg type="v" direction="in"/>
      <arg type="v" direction="out"/><arg type="o" direction="out"/>
    </method>
    <method name="ReadAlias">
      <arg type="s" direction="in"/><arg type="o" direction="out"/>
    </method>
    <method name="SearchItems">
      <arg type="a{ss}" direction="in"/>
      <arg type="ao" direction="out"/><arg type="ao" direction="out"/>
    </method>
  </interface>
  <interface name="org.freedesktop.Secret.Collection">
    <method name="CreateItem">
      <arg type="a{sv}" direction="in"/><arg type="(oayays)" direction="in"/>
      <arg type="b" direction="in"/>
      <arg type="o" direction="out"/><arg type="o" direction="out"/>
    </method>
  </interface>
  <interface name="org.freedesktop.Secret.Session">
    <method name="Close"/>
  </interface>
  <interface name="org.freedesktop.Secret.Prompt">
    <method name="Prompt"><arg type="s" direction="in"/></method>
    <method name="Dismiss"/>
    <signal name="Completed"><arg type="b"/><arg type="v"/></signal>
  </interface>
</node>""")


def interface(name):
    return INTERFACES.lookup_interface(name)


def say(line):
    print(line, flush=True)


class Keyring:
    def __init__(self, bus):
        self.bus = bus
        self.prompts = 0
        self.waiting = []  # (prompt path, service attribute) shown, not yet answered
        bus.register_object(ROOT, interface('org.freedesktop.Secret.Service'), self.call)
        # Clients address the default collection by its alias path as well.
        for path in (COLLECTION, ROOT + '/aliases/default'):
            bus.register_object(path, interface('org.freedesktop.Secret.Collection'), self.call)
        bus.register_object(SESSION, interface('org.freedesktop.Secret.Session'), self.call)

    def call(self, bus, sender, path, iface, method, params, invocation):
        if method == 'OpenSession':
            if params[0] != 'plain':
                invocation.return_dbus_error('org.freedesktop.DBus.Error.NotSupported',
                                             'only plain sessions')
                return
            invocation.return_value(GLib.Variant('(vo)', (GLib.Variant('s', ''), SESSION)))
        elif method == 'ReadAlias':
            invocation.return_value(GLib.Variant('(o)', (COLLECTION if params[0] == 'default' else '/',)))
        elif method == 'SearchItems':
            invocation.return_value(GLib.Variant('(aoao)', ([], [])))
        elif method == 'CreateItem':
            attributes = params[0].get('org.freedesktop.Secret.Item.Attributes', {})
            self.prompts += 1
            prompt = f'{ROOT}/prompt/p{self.prompts}'
            bus.register_object(prompt, interface('org.freedesktop.Secret.Prompt'),
                                lambda *a: self.prompt(*a, attributes.get('service', '')))
            invocation.return_value(GLib.Variant('(oo)', ('/', prompt)))
        else:
            invocation.return_value(None)

    def prompt(self, bus, sender, path, iface, method, params, invocation, service):
        if method == 'Prompt':
            self.waiting.append((path, service))
            say('prompt shown')
        invocation.return_value(None)

    def answer(self):
        for path, service in self.waiting:
            self.bus.emit_signal(None, path, 'org.freedesktop.Secret.Prompt', 'Completed',
                                 GLib.Variant('(bv)', (False, GLib.Variant('o', ITEM))))
            say(f'item stored {service}')
        self.waiting = []
        return GLib.SOURCE_CONTINUE


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    keyring = Keyring(bus)
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, keyring.answer)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, lambda: loop.quit() or GLib.SOURCE_REMOVE)
    Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
                                   lambda *_: say('ready'),
                                   lambda *_: (say('name lost'), sys.exit(1)))
    loop.run()


if __name__ == '__main__':
    main()
