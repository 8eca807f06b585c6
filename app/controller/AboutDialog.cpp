#include "AboutDialog.h"

AboutDialog::AboutDialog(QWidget *aParent, ClientCore *aController)
    : QDialog(aParent, Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      mvController(aController)
{
    setWindowTitle(QStringLiteral("Lumicaster"));
}
