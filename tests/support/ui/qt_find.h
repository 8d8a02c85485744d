#pragma once

#include <QString>
#include <QWidget>
#include <stdexcept>
#include <string>

namespace kyrin::test {

/// The child control named `name` (a control array member as "name(i)"); throws when there is
/// none, which fails the running test.
template <class W>
W& Find(const QWidget& window, const QString& name) {
    W* w = window.findChild<W*>(name);
    // The test framework reports the exception as a failure of the running test.
    if (!w)
        throw std::runtime_error("no control " + name.toStdString() + " in " +
                                 window.objectName().toStdString());
    return *w;
}

template <class W>
W& Find(const QWidget& window, const char* name, int index) {
    return Find<W>(window, QStringLiteral("%1(%2)").arg(name).arg(index));
}

}  // namespace kyrin::test
