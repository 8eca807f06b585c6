#include "ClientCore.h"

#include "ButtonUpdateCheck.h"
#include "platform/VolumeLookup.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

void ClientCore::mfCheckVersionOnButton()
{
    if (mvNoVersionCheck)
        return;
    const ButtonUpdateCheck::Outcome outcome =
        ButtonUpdateCheck::gfCheck(platform::systemVolumeLookup(), QCoreApplication::applicationFilePath(),
                                   QString::fromLatin1(kClientVersion));
    if (!outcome.updateAvailable)
        return;

    QDialog dialog(nullptr,
                   Qt::SubWindow | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    dialog.setObjectName(QStringLiteral("updateDialog"));
    dialog.setWindowTitle(QStringLiteral("Lumicaster"));
    dialog.setMinimumWidth(400);
    dialog.setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *layout = new QVBoxLayout(&dialog);
    // Of the volume's path (free text) only the encoded URL reaches the rich text.
    auto *label =
        new QLabel(tr("An update of this software application is available. To avoid any "
                      "compatibility issues, please download the latest version from the Lumicaster "
                      "Button via this <a href='%1'>link</a>.")
                       .arg(ButtonUpdateCheck::gfFolderUrl(outcome.folder)));
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setOpenExternalLinks(true);
    layout->addWidget(label);
    auto *ok = new QPushButton(tr("OK"));
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::close);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    dialog.adjustSize();
    dialog.exec();
}
