/*
 * Constructs a group without children, handing the parent to the base.
 */
#include "GroupUserInterfaceElement.h"

GroupUserInterfaceElement::GroupUserInterfaceElement(QObject *parent) : UserInterfaceElement(parent)
{
}
