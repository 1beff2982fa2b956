#pragma once
// A D-Bus structure written or read as its fields in order, for the marshalling operators of
// the value records sent over the bus.
#include <QDBusArgument>

namespace ovra {

template <class... Fields>
QDBusArgument& writeDBusStructure(QDBusArgument& a, const Fields&... fields) {
    a.beginStructure();
    (a << ... << fields);
    a.endStructure();
    return a;
}

template <class... Fields>
const QDBusArgument& readDBusStructure(const QDBusArgument& a, Fields&... fields) {
    a.beginStructure();
    (a >> ... >> fields);
    a.endStructure();
    return a;
}

} // namespace ovra
