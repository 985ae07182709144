// SPDX-License-Identifier: GPL-2.0-or-later
#include "QtStatusNotifierItem.hpp"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QImage>
#include <QTimer>
#include <QtEndian>

#include <vector>

#include "DebugLog.hpp"
#include "QtTrayIcon.hpp"

namespace wire {

// The wire types of the two interfaces.
struct SniPixmap {
    int width = 0, height = 0;
    QByteArray argb; // ARGB32, network byte order
};
using SniPixmaps = QList<SniPixmap>;
// Goes over the bus as (sa(iiay)ss). Title and text are both strings, so swapping them would still
// match the signature and only show up as wrong text in the tray.
struct SniToolTip {
    QString iconName;
    SniPixmaps pixmaps;
    QString title, text;
};
// One menu entry with its whole subtree held by value. On the wire it is (ia{sv}av): a D-Bus
// signature can't refer to itself, so the children travel as variants, each holding another node.
struct DBusMenuNode {
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuNode> children;
};
// The flat form of an entry, without children, used for the a(ia{sv}) reply to GetGroupProperties.
struct DBusMenuItem {
    int id = 0;
    QVariantMap properties;
};
using DBusMenuItems = QList<DBusMenuItem>;
// The order of the insertions is the wire signature, here (iiay). The reader below has to take the
// fields in the same order.
QDBusArgument& operator<<(QDBusArgument& a, const SniPixmap& p) {
    a.beginStructure();
    a << p.width << p.height << p.argb;
    a.endStructure();
    return a;
}
// Registering a type with QtDBus needs both directions, so each writer here has its reader even
// where the item only sends the type.
const QDBusArgument& operator>>(const QDBusArgument& a, SniPixmap& p) {
    a.beginStructure();
    a >> p.width >> p.height >> p.argb;
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const SniToolTip& t) {
    a.beginStructure();
    a << t.iconName << t.pixmaps << t.title << t.text;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, SniToolTip& t) {
    a.beginStructure();
    a >> t.iconName >> t.pixmaps >> t.title >> t.text;
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const DBusMenuNode& n) {
    a.beginStructure();
    a << n.id << n.properties;
    // The element type is named up front so that an entry without children still goes out as a
    // properly typed empty array of variants.
    a.beginArray(qMetaTypeId<QDBusVariant>());
    // Putting a child into a variant makes QtDBus call this same operator for it, so the recursion
    // runs through the registered metatype and ends at entries with no children. registerTypes()
    // must have run first.
    for (const DBusMenuNode& child : n.children)
        a << QDBusVariant(QVariant::fromValue(child));
    a.endArray();
    a.endStructure();
    return a;
}
// Appends to n.children without clearing it, so the node passed in should be a fresh one.
const QDBusArgument& operator>>(const QDBusArgument& a, DBusMenuNode& n) {
    a.beginStructure();
    a >> n.id >> n.properties;
    a.beginArray();
    while (!a.atEnd()) {
        QDBusVariant child;
        a >> child;
        // The variant holds a still marshalled structure; the cast unpacks it with this operator
        // again, one level deeper.
        n.children << qdbus_cast<DBusMenuNode>(child.variant());
    }
    a.endArray();
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const DBusMenuItem& i) {
    a.beginStructure();
    a << i.id << i.properties;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, DBusMenuItem& i) {
    a.beginStructure();
    a >> i.id >> i.properties;
    a.endStructure();
    return a;
}

} // namespace wire

// Lets the wire types travel in a QVariant. The macro specializes a Qt template, so it has to
// stand outside namespace wire.
Q_DECLARE_METATYPE(wire::SniPixmap)
Q_DECLARE_METATYPE(wire::SniToolTip)
Q_DECLARE_METATYPE(wire::DBusMenuNode)
Q_DECLARE_METATYPE(wire::DBusMenuItem)

namespace {

using namespace wire;

// The static's initializer runs at its first call only, so every later status item can call this
// at no cost. It has to come before a value of these types is marshalled.
void registerTypes() {
    static const bool once = [] {
        qDBusRegisterMetaType<SniPixmap>();
        qDBusRegisterMetaType<SniPixmaps>();
        qDBusRegisterMetaType<SniToolTip>();
        qDBusRegisterMetaType<DBusMenuNode>();
        qDBusRegisterMetaType<DBusMenuItem>();
        qDBusRegisterMetaType<DBusMenuItems>();
        return true;
    }();
    (void)once;
}

const QString kItemPath = QStringLiteral("/StatusNotifierItem");
// Used both to register the menu object and as the item's Menu property; the two must agree or a
// tray would look for the menu at the wrong path.
const QString kMenuPath = QStringLiteral("/MenuBar");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Turns the public pictures into the wire type, keeping their order. The bytes are already in
// network order and are passed on as they are.
SniPixmaps wirePixmaps() {
    SniPixmaps out;
    for (const QtStatusNotifierItem::Pixmap& p : QtStatusNotifierItem::iconPixmaps())
        out << SniPixmap{p.width, p.height, p.argb};
    return out;
}

// dbusmenu labels mark a mnemonic with "_"; a plain underscore is doubled.
QString menuLabel(const std::string& title) {
    // "Save_as" becomes "Save__as", which a tray shows with a single underscore and no mnemonic.
    return QString::fromStdString(title).replace(QLatin1Char('_'), QStringLiteral("__"));
}

// Counts up with each item and is not lowered again, so an item made after another was destroyed
// asks for a new bus name: for process 4321 first org.kde.StatusNotifierItem-4321-1, then the same
// ending in -2.
int instanceCount = 0;

} // namespace

// The state behind both bus objects: Item answers for the icon, MenuObject for the menu, and both
// read from here through a reference, so an Objects must stay at its address. The menu is
// flattened into nodes_ by setMenu(); exportObjects() then puts both on the bus, asks for the name
// and tells the tray's watcher. Clicks come back through event() to perform_.
class QtStatusNotifierItem::Objects {
  public:
    Objects(QDBusConnection bus, QString tooltip, Perform perform, std::function<void(QPoint)> popup)
        : bus_(std::move(bus)), tooltip_(std::move(tooltip)), perform_(std::move(perform)),
          popup_(std::move(popup)), service_(QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                                                 .arg(QCoreApplication::applicationPid())
                                                 .arg(++instanceCount)),
          item_(*this), menu_(*this) {}

    // The status item's own object.
    class Item final : public QDBusVirtualObject {
      public:
        explicit Item(Objects& o) : o_(o) {}
        // Kept by hand next to the code that answers: a property's name and type here must match
        // what properties() puts into its map, and a method's arguments what handleMessage()
        // reads.
        QString introspect(const QString&) const override {
            return QStringLiteral(
                "<interface name=\"org.kde.StatusNotifierItem\">"
                "<property name=\"Category\" type=\"s\" access=\"read\"/>"
                "<property name=\"Id\" type=\"s\" access=\"read\"/>"
                "<property name=\"Title\" type=\"s\" access=\"read\"/>"
                "<property name=\"Status\" type=\"s\" access=\"read\"/>"
                "<property name=\"WindowId\" type=\"i\" access=\"read\"/>"
                "<property name=\"IconThemePath\" type=\"s\" access=\"read\"/>"
                "<property name=\"Menu\" type=\"o\" access=\"read\"/>"
                "<property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>"
                "<property name=\"IconName\" type=\"s\" access=\"read\"/>"
                "<property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
                "<property name=\"OverlayIconName\" type=\"s\" access=\"read\"/>"
                "<property name=\"OverlayIconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
                "<property name=\"AttentionIconName\" type=\"s\" access=\"read\"/>"
                "<property name=\"AttentionIconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
                "<property name=\"AttentionMovieName\" type=\"s\" access=\"read\"/>"
                "<property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>"
                "<method name=\"ContextMenu\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
                "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
                "<method name=\"Activate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
                "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
                "<method name=\"SecondaryActivate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
                "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
                "<method name=\"Scroll\"><arg name=\"delta\" type=\"i\" direction=\"in\"/>"
                "<arg name=\"orientation\" type=\"s\" direction=\"in\"/></method>"
                "<signal name=\"NewTitle\"/><signal name=\"NewIcon\"/><signal name=\"NewAttentionIcon\"/>"
                "<signal name=\"NewOverlayIcon\"/><signal name=\"NewToolTip\"/>"
                "<signal name=\"NewStatus\"><arg name=\"status\" type=\"s\"/></signal>"
                "</interface>");
        }
        // Returning true means that a reply has been sent; on false QtDBus answers the caller with
        // an error itself.
        bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
            const QList<QVariant> args = message.arguments();
            if (message.interface() == kPropertiesInterface)
                return o_.answerProperties(message, connection, kItemInterface, properties());
            const QString member = message.member();
            if (member == QLatin1String("ContextMenu") || member == QLatin1String("Activate")) {
                // With any other number of arguments no menu opens, but the caller still gets its
                // reply.
                if (args.size() == 2) {
                    const QPoint at(args[0].toInt(), args[1].toInt());
                    // Opening the menu waits for the event loop, so the reply goes out first and
                    // the menu does not run inside the bus's dispatch. The function and the point
                    // are copied, so the call still works if the item is destroyed in between.
                    QTimer::singleShot(0, qApp, [popup = o_.popup_, at] {
                        if (popup) popup(at);
                    });
                }
                connection.send(message.createReply());
                return true;
            }
            // Accepted and ignored: an empty reply spares the tray an error for a click or scroll
            // that has no meaning here.
            if (member == QLatin1String("SecondaryActivate") || member == QLatin1String("Scroll") ||
                member == QLatin1String("ProvideXdgActivationToken")) {
                connection.send(message.createReply());
                return true;
            }
            return false;
        }
        // The C++ type of each value decides its D-Bus type, so the menu path is wrapped as an
        // object path and the empty picture lists keep their own list type; a plain string or an
        // untyped list would break the declared signatures.
        QVariantMap properties() const {
            // Drawn once, at the first request for properties, and then shared by every item for
            // the rest of the process.
            static const SniPixmaps pixmaps = wirePixmaps();
            return {
                {QStringLiteral("Category"), QStringLiteral("ApplicationStatus")},
                {QStringLiteral("Id"), QStringLiteral("pelmora")},
                {QStringLiteral("Title"), QStringLiteral("Pelmora")},
                {QStringLiteral("Status"), QStringLiteral("Active")},
                {QStringLiteral("WindowId"), 0},
                {QStringLiteral("IconThemePath"), QString()},
                {QStringLiteral("Menu"), QVariant::fromValue(QDBusObjectPath(kMenuPath))},
                {QStringLiteral("ItemIsMenu"), true},
                {QStringLiteral("IconName"), QString()},
                {QStringLiteral("IconPixmap"), QVariant::fromValue(pixmaps)},
                {QStringLiteral("OverlayIconName"), QString()},
                {QStringLiteral("OverlayIconPixmap"), QVariant::fromValue(SniPixmaps())},
                {QStringLiteral("AttentionIconName"), QString()},
                {QStringLiteral("AttentionIconPixmap"), QVariant::fromValue(SniPixmaps())},
                {QStringLiteral("AttentionMovieName"), QString()},
                {QStringLiteral("ToolTip"),
                 QVariant::fromValue(SniToolTip{QString(), SniPixmaps(), o_.tooltip_, QString()})},
            };
        }

      private:
        Objects& o_;
    };

    // The menu, exported from the menu's plain data: ids in the order of the entries, 0 the root.
    class MenuObject final : public QDBusVirtualObject {
      public:
        explicit MenuObject(Objects& o) : o_(o) {}
        QString introspect(const QString&) const override {
            return QStringLiteral(
                "<interface name=\"com.canonical.dbusmenu\">"
                "<property name=\"Version\" type=\"u\" access=\"read\"/>"
                "<property name=\"TextDirection\" type=\"s\" access=\"read\"/>"
                "<property name=\"Status\" type=\"s\" access=\"read\"/>"
                "<property name=\"IconThemePath\" type=\"as\" access=\"read\"/>"
                "<method name=\"GetLayout\"><arg type=\"i\" name=\"parentId\" direction=\"in\"/>"
                "<arg type=\"i\" name=\"recursionDepth\" direction=\"in\"/>"
                "<arg type=\"as\" name=\"propertyNames\" direction=\"in\"/>"
                "<arg type=\"u\" name=\"revision\" direction=\"out\"/>"
                "<arg type=\"(ia{sv}av)\" name=\"layout\" direction=\"out\"/></method>"
                "<method name=\"GetGroupProperties\"><arg type=\"ai\" name=\"ids\" direction=\"in\"/>"
                "<arg type=\"as\" name=\"propertyNames\" direction=\"in\"/>"
                "<arg type=\"a(ia{sv})\" name=\"properties\" direction=\"out\"/></method>"
                "<method name=\"GetProperty\"><arg type=\"i\" name=\"id\" direction=\"in\"/>"
                "<arg type=\"s\" name=\"name\" direction=\"in\"/>"
                "<arg type=\"v\" name=\"value\" direction=\"out\"/></method>"
                "<method name=\"Event\"><arg type=\"i\" name=\"id\" direction=\"in\"/>"
                "<arg type=\"s\" name=\"eventId\" direction=\"in\"/>"
                "<arg type=\"v\" name=\"data\" direction=\"in\"/>"
                "<arg type=\"u\" name=\"timestamp\" direction=\"in\"/></method>"
                "<method name=\"EventGroup\"><arg type=\"a(isvu)\" name=\"events\" direction=\"in\"/>"
                "<arg type=\"ai\" name=\"idErrors\" direction=\"out\"/></method>"
                "<method name=\"AboutToShow\"><arg type=\"i\" name=\"id\" direction=\"in\"/>"
                "<arg type=\"b\" name=\"needUpdate\" direction=\"out\"/></method>"
                "<method name=\"AboutToShowGroup\"><arg type=\"ai\" name=\"ids\" direction=\"in\"/>"
                "<arg type=\"ai\" name=\"updatesNeeded\" direction=\"out\"/>"
                "<arg type=\"ai\" name=\"idErrors\" direction=\"out\"/></method>"
                "<signal name=\"ItemsPropertiesUpdated\"><arg type=\"a(ia{sv})\" name=\"updatedProps\"/>"
                "<arg type=\"a(ias)\" name=\"removedProps\"/></signal>"
                "<signal name=\"LayoutUpdated\"><arg type=\"u\" name=\"revision\"/>"
                "<arg type=\"i\" name=\"parent\"/></signal>"
                "<signal name=\"ItemActivationRequested\"><arg type=\"i\" name=\"id\"/>"
                "<arg type=\"u\" name=\"timestamp\"/></signal>"
                "</interface>");
        }
        // A method counts as known only with the expected number of arguments where that is
        // checked; otherwise it falls through to false and QtDBus reports the error. Properties
        // are answered before the methods are looked at.
        bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
            if (message.interface() == kPropertiesInterface)
                return o_.answerProperties(message, connection, kMenuInterface,
                                           {{QStringLiteral("Version"), 3u},
                                            {QStringLiteral("TextDirection"), QStringLiteral("ltr")},
                                            {QStringLiteral("Status"), QStringLiteral("normal")},
                                            {QStringLiteral("IconThemePath"), QStringList()}});
            const QList<QVariant> args = message.arguments();
            const QString member = message.member();
            if (member == QLatin1String("GetLayout") && args.size() == 3) {
                const DBusMenuNode node = o_.layout(args[0].toInt(), args[1].toInt(), args[2].toStringList());
                // Two out arguments, in the order of the introspection data. The revision is the
                // one LayoutUpdated carries, so a tray can tell whether its layout is current.
                connection.send(message.createReply(
                    QVariantList{QVariant::fromValue(o_.revision_), QVariant::fromValue(node)}));
                return true;
            }
            if (member == QLatin1String("GetGroupProperties") && args.size() == 2) {
                DBusMenuItems items;
                // An array of integers arrives still marshalled, hence the cast. Ids that are not
                // in the menu are left out of the reply, which also keeps properties() from
                // indexing past the nodes.
                const QList<int> ids = qdbus_cast<QList<int>>(args[0]);
                for (int id : ids)
                    if (o_.known(id)) items << DBusMenuItem{id, o_.properties(id, args[1].toStringList())};
                connection.send(message.createReply(QVariant::fromValue(items)));
                return true;
            }
            if (member == QLatin1String("GetProperty") && args.size() == 2) {
                const int id = args[0].toInt();
                const QVariantMap props = o_.known(id) ? o_.properties(id, {}) : QVariantMap();
                connection.send(
                    message.createReply(QVariant::fromValue(QDBusVariant(props.value(args[1].toString())))));
                return true;
            }
            if (member == QLatin1String("Event") && args.size() == 4) {
                // The event's data and timestamp are not used; the id and the kind decide
                // everything.
                o_.event(args[0].toInt(), args[1].toString());
                connection.send(message.createReply());
                return true;
            }
            if (member == QLatin1String("EventGroup") && args.size() == 1) {
                QList<int> errors;
                // Being const matters: it selects the overloads of beginStructure() and
                // endStructure() that read instead of write.
                const QDBusArgument events = args[0].value<QDBusArgument>();
                events.beginArray();
                while (!events.atEnd()) {
                    int id = 0;
                    QString kind;
                    QDBusVariant data;
                    uint time = 0;
                    events.beginStructure();
                    // All four fields are read although two go unused, because the reading is by
                    // position and the next structure starts only after the last field.
                    events >> id >> kind >> data >> time;
                    events.endStructure();
                    // One bad id does not stop the others. With five nodes (ids 0 to 4), clicks on
                    // 2 and 99 run the entry 2 and return 99 as the error.
                    if (o_.known(id))
                        o_.event(id, kind);
                    else
                        errors << id;
                }
                events.endArray();
                connection.send(message.createReply(QVariant::fromValue(errors)));
                return true;
            }
            // The answer is that nothing needs updating: the menu changes through setMenu(), which
            // announces it, and not at the moment it is shown.
            if (member == QLatin1String("AboutToShow")) {
                connection.send(message.createReply(false));
                return true;
            }
            if (member == QLatin1String("AboutToShowGroup")) {
                connection.send(message.createReply(
                    QVariantList{QVariant::fromValue(QList<int>()), QVariant::fromValue(QList<int>())}));
                return true;
            }
            return false;
        }

      private:
        Objects& o_;
    };

    // Serves org.freedesktop.DBus.Properties for both objects; the caller passes the interface it
    // stands for and its current values. It replies to every call, if need be with an error, and
    // so always returns true.
    bool answerProperties(const QDBusMessage& message, const QDBusConnection& connection,
                          const QString& interface, const QVariantMap& values) {
        const QList<QVariant> args = message.arguments();
        if (message.member() == QLatin1String("GetAll")) {
            // value(0) gives an empty variant when the argument is missing, so such a call gets an
            // empty map, as does one that names another interface.
            connection.send(message.createReply(
                QVariant::fromValue(args.value(0).toString() == interface ? values : QVariantMap())));
            return true;
        }
        if (message.member() == QLatin1String("Get") && args.size() == 2) {
            const auto it = values.find(args[1].toString());
            if (args[0].toString() != interface || it == values.end()) {
                connection.send(message.createErrorReply(QDBusError::UnknownProperty, args[1].toString()));
                return true;
            }
            // Get is declared to return a variant, so the value needs this wrapper; without it the
            // reply would carry the bare type.
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(*it))));
            return true;
        }
        // Whatever is neither GetAll nor a two-argument Get ends here, Set above all: none of the
        // properties can be written.
        connection.send(message.createErrorReply(QDBusError::PropertyReadOnly, message.member()));
        return true;
    }

    // Rebuilds the whole tree, so ids count only until the next call and an entry may get another
    // one. Raising the revision and signalling the change is what makes a tray fetch the new ids.
    void setMenu(const Menu& menu) {
        nodes_.assign(1, Node{});
        add(0, menu.entries);
        ++revision_;
        // Before the export there is nobody to tell; the constructor's first menu takes this way
        // out, with the revision already at 1.
        if (!exported_) return;
        QDBusMessage signal =
            QDBusMessage::createSignal(kMenuPath, kMenuInterface, QStringLiteral("LayoutUpdated"));
        // The 0 is the parent whose layout changed, the root, so the tray reads the entire menu
        // again.
        signal << revision_ << 0;
        bus_.send(signal);
    }

    // Ids come from other processes, so both ends are checked; the sign is tested first, since a
    // negative id would turn into a huge index in the cast.
    bool known(int id) const { return id >= 0 && static_cast<std::size_t>(id) < nodes_.size(); }

    // Indexes without a check: callers must have asked known(id) first. The full set is built,
    // then cut down to the names in `only`.
    QVariantMap properties(int id, const QStringList& only) const {
        QVariantMap out;
        const Node& node = nodes_[static_cast<std::size_t>(id)];
        if (id == 0) {
            out[QStringLiteral("children-display")] = QStringLiteral("submenu");
        } else if (node.entry.separator) {
            out[QStringLiteral("type")] = QStringLiteral("separator");
        } else {
            out[QStringLiteral("label")] = menuLabel(node.entry.title);
            out[QStringLiteral("enabled")] = node.entry.enabled;
            out[QStringLiteral("visible")] = true;
            if (node.entry.hasSubmenu) out[QStringLiteral("children-display")] = QStringLiteral("submenu");
            // Entries with this action show a check mark, sent as 1 or 0 according to `checked`;
            // other entries get no toggle properties at all.
            if (node.entry.action == MenuAction::setIdleTimeout) {
                out[QStringLiteral("toggle-type")] = QStringLiteral("checkmark");
                out[QStringLiteral("toggle-state")] = node.entry.checked ? 1 : 0;
            }
        }
        // An empty list means all properties. Names the entry lacks are skipped: asking a
        // separator for "type" and "label" gives "type" alone.
        if (only.isEmpty()) return out;
        QVariantMap picked;
        for (const QString& name : only)
            if (out.contains(name)) picked[name] = out[name];
        return picked;
    }

    // A negative depth takes the whole subtree, 0 the entry alone. With depth 1 the children are
    // called with 0, so they come with their properties but without children of their own. An
    // unknown id gives an empty node.
    DBusMenuNode layout(int id, int depth, const QStringList& only) const {
        DBusMenuNode out;
        if (!known(id)) return out;
        out.id = id;
        out.properties = properties(id, only);
        if (depth == 0) return out;
        for (int child : nodes_[static_cast<std::size_t>(id)].children)
            out.children << layout(child, depth < 0 ? -1 : depth - 1, only);
        return out;
    }

    // Only a click on an enabled entry that has an action gets through; other kinds of event, the
    // root, separators and submenu headings are dropped here, whatever the tray sends.
    void event(int id, const QString& kind) {
        if (kind != QLatin1String("clicked") || !known(id) || id == 0) return;
        // The reference holds only until the next setMenu(), which may come before the timer
        // fires; that is why the action and the tag are copied into the call below.
        const MenuEntry& e = nodes_[static_cast<std::size_t>(id)].entry;
        if (e.separator || e.hasSubmenu || !e.enabled || e.action == MenuAction::none) return;
        // After the tray's menu has closed, and never from inside the bus's dispatch.
        QTimer::singleShot(0, qApp,
                           [perform = perform_, action = e.action, tag = e.tag] { perform(action, tag); });
    }

    // The objects are registered before the name is requested, so whoever sees the name appear can
    // already query them. The types come first, as the replies can't be marshalled without them.
    void exportObjects() {
        registerTypes();
        exported_ =
            bus_.registerVirtualObject(kItemPath, &item_) && bus_.registerVirtualObject(kMenuPath, &menu_);
        if (!exported_) debugLog("Status item: could not export its objects on the session bus");
        // The well-known name, asked without waiting; the watcher hears of the item once it is ours.
        QDBusMessage request = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
        request << service_ << 4u; // do not queue
        // The watcher has no parent and frees itself in its handler, which also runs when the call
        // fails or its 5000 milliseconds run out.
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(request, 5000));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [this, alive = alive_](QDBusPendingCallWatcher* w) {
                             w->deleteLater();
                             // The reply may arrive after this object is gone. The flag is held by
                             // the handler's own shared pointer, so it can be read then, while
                             // members can't; the test must stay ahead of any use of them.
                             if (!*alive) return;
                             const QDBusPendingReply<uint> reply = *w;
                             // Only a reply of 1 counts as owning the name. Any other value or an
                             // error leaves this false, and the registration below still goes
                             // ahead, with the object path instead.
                             named_ = !reply.isError() && reply.value() == 1;
                             registerWithWatcher();
                         });
    }

    void registerWithWatcher() {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
            QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("RegisterStatusNotifierItem"));
        // Without the well-known name the watcher takes the object path with the sender's name.
        call << (named_ ? service_ : kItemPath);
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 5000));
        // Captures nothing, so unlike the handler for the name it needs no check that the item
        // still exists.
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [](QDBusPendingCallWatcher* w) {
                             w->deleteLater();
                             if (w->isError())
                                 debugLog("Status item: the tray's watcher did not take it: " +
                                          w->error().message().toStdString());
                             else
                                 debugLog("Status item shown in the tray (StatusNotifierItem)");
                         });
    }

    ~Objects() {
        *alive_ = false;
        // Both objects leave the bus before item_ and menu_ are destroyed, so no call can reach
        // them half gone.
        bus_.unregisterObject(kItemPath);
        bus_.unregisterObject(kMenuPath);
        // The name is given back only if it was granted; the request is sent without waiting for
        // an answer.
        if (named_) {
            QDBusMessage release = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReleaseName"));
            release << service_;
            bus_.send(release);
        }
    }

    QDBusConnection bus_;
    QString tooltip_;
    Perform perform_;
    std::function<void(QPoint)> popup_;
    QString service_;
    bool named_ = false;
    bool exported_ = false;
    uint revision_ = 0;
    // Shared with the pending name request, so it outlives this object if the reply is late.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  private:
    // An entry's index in nodes_ is its id on the bus. Children are kept as ids and not as
    // pointers, because the vector moves its nodes as it grows.
    struct Node {
        MenuEntry entry;
        std::vector<int> children;
    };
    // Numbers the entries depth first. For A with a submenu of B and C, followed by D, the ids are
    // A 1, B 2, C 3 and D 4; the root's children are 1 and 4, those of A are 2 and 3.
    void add(int parent, const std::vector<MenuEntry>& entries) {
        for (const MenuEntry& e : entries) {
            const int id = static_cast<int>(nodes_.size());
            nodes_.push_back(Node{e, {}});
            // The parent is looked up again by index after the push, which may have moved all
            // nodes.
            nodes_[static_cast<std::size_t>(parent)].children.push_back(id);
            if (e.hasSubmenu) add(id, e.submenu);
        }
    }
    // Starts with the root alone, so id 0 is known even before the first setMenu().
    std::vector<Node> nodes_ = std::vector<Node>(1);
    Item item_;
    MenuObject menu_;
};

QtStatusNotifierItem::QtStatusNotifierItem(QDBusConnection bus, QString tooltip, const Menu& menu,
                                           Perform perform, std::function<void(QPoint)> popup)
    : objects_(std::make_unique<Objects>(std::move(bus), std::move(tooltip), std::move(perform),
                                         std::move(popup))) {
    // The menu has to be in place before the export, so that the first tray to ask already gets
    // the full layout.
    objects_->setMenu(menu);
    objects_->exportObjects();
}

// Defined here, where Objects is a complete type; unique_ptr could not delete it from the header.
QtStatusNotifierItem::~QtStatusNotifierItem() = default;

void QtStatusNotifierItem::registerWithWatcher() {
    objects_->registerWithWatcher();
}

void QtStatusNotifierItem::setMenu(const Menu& menu) {
    objects_->setMenu(menu);
}

// Every size a tray may ask for, drawn for that size: a tray that finds its own size among
// them shows those pixels unscaled.
std::vector<QtStatusNotifierItem::Pixmap> QtStatusNotifierItem::iconPixmaps() {
    std::vector<Pixmap> out;
    for (int size : QtTrayIcon::sizes) {
        // The drawing has premultiplied alpha; the conversion undoes that, since the bytes sent
        // are plain ARGB.
        const QImage image = QtTrayIcon::render(size).convertToFormat(QImage::Format_ARGB32);
        Pixmap p{image.width(), image.height(), QByteArray()};
        // Four bytes per pixel with no padding between rows, so 22 by 22 takes 1936 bytes, exactly
        // what the loops below write.
        p.argb.resize(image.width() * image.height() * 4);
        auto* out32 = reinterpret_cast<quint32*>(p.argb.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
            // Puts alpha first in memory on any machine: the pixel 0x80112233 is stored as 80 11
            // 22 33, where a little-endian one would otherwise hold 33 22 11 80.
            for (int x = 0; x < image.width(); ++x)
                *out32++ = qToBigEndian<quint32>(row[x]);
        }
        out.push_back(std::move(p));
    }
    return out;
}

// The name is fixed at construction, before the bus has been asked for it.
QString QtStatusNotifierItem::serviceName() const {
    return objects_->service_;
}
