#pragma once

#include <QDialog>

class ClientCore;

// Tells the user that an extended desktop needs the extension pack and links to its download page.
class SharedDesktopDialog : public QDialog
{
    Q_OBJECT
public:
    SharedDesktopDialog(QWidget *aParent, ClientCore *aController);
};
