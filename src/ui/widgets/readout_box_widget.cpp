#include "ui/widgets/readout_box_widget.h"

#include "ui/toolkit/controls.h"

namespace kyrin {

ReadoutBox::ReadoutBox(const QString& objectName, QLabel& caption, QWidget* parent) : QLabel(parent) {
    ExposeShownText(*this, QAccessible::EditableText);
    setObjectName(objectName);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setIndent(4);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setFixedSize(84, 22);
    caption.setBuddy(this);
    setAccessibleName(caption.text());
}

}  // namespace kyrin
