// Lays the Button's volume out below a root folder, or takes it away, for end-to-end runs driven
// from a shell (the program reads the tables below LUMICASTER_SYSTEM_ROOT).
//
//   lumi_button_volume <root> insert [--product 0070|009f] [--version TEXT] [--no-program]
//                                    [--unmounted] [--no-usb]
//   lumi_button_volume <root> remove

#include "ButtonVolume.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

int usage()
{
    std::fputs(
        "usage: lumi_button_volume <root> insert [--product 0070|009f] [--version TEXT] [--no-program] "
        "[--unmounted] [--no-usb]\n"
        "       lumi_button_volume <root> remove\n",
        stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.size() < 2)
        return usage();
    ButtonVolume volume(arguments[0]);
    if (arguments[1] == QLatin1String("remove"))
        return arguments.size() == 2 && volume.remove() ? 0 : 1;
    if (arguments[1] != QLatin1String("insert"))
        return usage();
    ButtonVolume::Options options;
    for (int i = 2; i < arguments.size(); ++i) {
        const QString &option = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (option == QLatin1String("--product") && hasValue)
            options.productId = arguments[++i].toLower();
        else if (option == QLatin1String("--version") && hasValue)
            options.version = arguments[++i].toUtf8() + '\n';
        else if (option == QLatin1String("--no-program"))
            options.program = false;
        else if (option == QLatin1String("--unmounted"))
            options.mounted = false;
        else if (option == QLatin1String("--no-usb"))
            options.usbDevice = false;
        else
            return usage();
    }
    if (options.productId != QLatin1String("0070") && options.productId != QLatin1String("009f"))
        return usage();
    if (!volume.insert(options)) {
        std::fputs("lumi_button_volume: cannot write below the root\n", stderr);
        return 1;
    }
    std::printf("%s\n", qPrintable(volume.programPath()));
    return 0;
}
