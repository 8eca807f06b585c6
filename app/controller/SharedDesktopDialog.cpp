#include "SharedDesktopDialog.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

SharedDesktopDialog::SharedDesktopDialog(QWidget *aParent, ClientCore *)
    : QDialog(aParent, Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setWindowTitle(QStringLiteral("%1 - Extended desktop").arg(QStringLiteral("Lumicaster")));
    auto *layout = new QVBoxLayout(this);

    auto *logo = new QLabel(this);
    logo->setPixmap(QPixmap(QStringLiteral(":/kavro_logo.png")));
    layout->addWidget(logo, 0, Qt::AlignCenter);
    layout->addSpacing(20);

    auto *text = new QLabel(tr("In order to use the extended desktop functionality, you need to install the "
                               "Lumicaster Extension Pack.<br>You can download the Extension Pack by clicking on "
                               "the link below:"),
                            this);
    text->setTextFormat(Qt::RichText);
    layout->addWidget(text, 0, Qt::AlignCenter);
    layout->addSpacing(10);

    auto *link = new QLabel(tr("<a href=\"https://www.lumicaster.example/extension-pack\">"
                               "https://www.lumicaster.example/extension-pack</a>"),
                            this);
    link->setTextFormat(Qt::RichText);
    link->setAlignment(Qt::AlignCenter);
    link->setOpenExternalLinks(true);
    link->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                                  Qt::LinksAccessibleByKeyboard);
    layout->addWidget(link, 0, Qt::AlignCenter);
    layout->addSpacing(20);

    auto *close = new QPushButton(tr("Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    layout->addWidget(close, 0, Qt::AlignCenter);
}
