#pragma once

#include <QString>

#include <cstdint>
#include <x264.h>

static_assert(X264_BUILD == 164, "the encoder is written against x264 core 164");

// The x264 entry points the encoder calls, resolved by name from the loaded shared library.
struct X264Api
{
    void (*param_default)(x264_param_t *);
    int (*param_default_preset)(x264_param_t *, const char *preset, const char *tune);
    x264_t *(*encoder_open)(x264_param_t *);
    int (*encoder_encode)(x264_t *, x264_nal_t **nals, int *nalCount, x264_picture_t *in,
                          x264_picture_t *out);
    int (*encoder_reconfig)(x264_t *, x264_param_t *);
    void (*encoder_close)(x264_t *);
    void (*picture_init)(x264_picture_t *);
    int (*picture_alloc)(x264_picture_t *, int colorSpace, int width, int height);
    void (*picture_clean)(x264_picture_t *);
};

// The library the encoder uses until deployment loads another copy.
QString gfDefaultX264LibraryPath();

// Loads the x264 shared library at path and resolves its entry points. Logs a clear line and
// answers false when the library or an entry point is missing; may be called again after a
// failure. Once a library is loaded it stays loaded until exit and later calls answer true.
bool gfLoadX264Library(const QString &path);

// The loaded entry points. When nothing has been loaded yet, loads the default library first.
// Null when no library could be loaded. Safe from any thread.
const X264Api *gfGetX264Api();
