/*
 * Binds the x264 encoder at run time: dlopen brings in a shared library and dlsym fills a table of
 * function pointers that callers receive by address. The table, two flags and a mutex are shared,
 * and both public loading paths take the mutex before entering loadLocked. A caller that wants a
 * particular copy has to load it before the first request for the table, which otherwise loads the
 * default one.
 */
#include "X264Library.h"

#include "ICLoggerModel.h"

#include <QFile>
#include <QMutex>

#include <dlfcn.h>

// The extra level lets the preprocessor expand the argument before # quotes it: X264_BUILD becomes
// "164" instead of "X264_BUILD".
#define LUMI_STRINGIFY2(x) #x
#define LUMI_STRINGIFY(x) LUMI_STRINGIFY2(x)

namespace {
QMutex gMutex;
X264Api gApi;
bool gLoaded = false;
// Set by a failed attempt as well, so gfGetX264Api does not retry the default library on later
// calls.
bool gTried = false;

template <typename F> bool resolve(void *handle, const char *name, F &target, const QString &path)
{
    target = reinterpret_cast<F>(dlsym(handle, name));
    if (target)
        return true;
    gfLog(gLogError,
          QStringLiteral("The x264 library %1 lacks the entry point %2.").arg(path, QLatin1String(name)));
    return false;
}

bool loadLocked(const QString &path)
{
    gTried = true;
    if (gLoaded)
        return true;
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        gfLog(gLogError, QStringLiteral("Could not load the x264 library %1: %2.")
                             .arg(path, QString::fromLocal8Bit(dlerror())));
        return false;
    }
    X264Api api;
    // The open function carries the build number in its symbol, here x264_encoder_open_164, so a
    // library of another build is refused. gApi stays untouched until the local table is complete.
    const bool complete =
        resolve(handle, "x264_param_default", api.param_default, path) &&
        resolve(handle, "x264_param_default_preset", api.param_default_preset, path) &&
        resolve(handle, "x264_encoder_open_" LUMI_STRINGIFY(X264_BUILD), api.encoder_open, path) &&
        resolve(handle, "x264_encoder_encode", api.encoder_encode, path) &&
        resolve(handle, "x264_encoder_reconfig", api.encoder_reconfig, path) &&
        resolve(handle, "x264_encoder_close", api.encoder_close, path) &&
        resolve(handle, "x264_picture_init", api.picture_init, path) &&
        resolve(handle, "x264_picture_alloc", api.picture_alloc, path) &&
        resolve(handle, "x264_picture_clean", api.picture_clean, path);
    if (!complete) {
        dlclose(handle);
        return false;
    }
    gApi = api;
    gLoaded = true;
    gfLog(gLogInfo, QStringLiteral("Loaded the x264 library %1.").arg(path));
    return true;
}
} // namespace

QString gfDefaultX264LibraryPath()
{
    return QStringLiteral("libx264.so." LUMI_STRINGIFY(X264_BUILD));
}

bool gfLoadX264Library(const QString &path)
{
    QMutexLocker locker(&gMutex);
    return loadLocked(path);
}

const X264Api *gfGetX264Api()
{
    QMutexLocker locker(&gMutex);
    if (!gLoaded && !gTried)
        loadLocked(gfDefaultX264LibraryPath());
    return gLoaded ? &gApi : nullptr;
}
