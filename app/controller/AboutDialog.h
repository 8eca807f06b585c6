#pragma once

#include <QDialog>

class ClientCore;

// Placeholder for the About dialog: an empty window with the product's title. The complete dialog
// replaces this file and AboutDialog.cpp.
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    AboutDialog(QWidget *aParent, ClientCore *aController);

private:
    ClientCore *mvController;
};
