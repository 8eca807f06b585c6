#pragma once

#include "UserInterfaceElement.h"

#include <QList>

// An element with child elements, in drawing order. The children are not owned: whoever created them
// deletes them.
class GroupUserInterfaceElement : public UserInterfaceElement
{
    Q_OBJECT
public:
    explicit GroupUserInterfaceElement(QObject *parent = nullptr);

    const QList<UserInterfaceElement *> &mpGetChildren() const { return mvChildren; }

protected:
    QList<UserInterfaceElement *> mvChildren;
};
