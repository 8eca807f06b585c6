#pragma once

// The program's HID device library, a shared library of its own so that another build of it (the
// emulated Button) can stand in for it at load time. The calls follow the common open HID API;
// opening takes an error-code out-parameter and a device-path filter, and two calls give the
// maximum report lengths.

#include <stddef.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LUMIHID_EXPORT __attribute__((visibility("default")))

typedef struct HidDeviceHandle lumihid_device;

struct lumihid_device_info
{
    char *path;
    unsigned short vendor_id;
    unsigned short product_id;
    wchar_t *serial_number;
    unsigned short release_number;
    wchar_t *manufacturer_string;
    wchar_t *product_string;
    unsigned short usage_page;
    unsigned short usage;
    int interface_number;
    struct lumihid_device_info *next;
};

LUMIHID_EXPORT int lumihid_init(void);
LUMIHID_EXPORT int lumihid_exit(void);
// Vendor and product 0 match any; free the list with lumihid_free_enumeration.
LUMIHID_EXPORT struct lumihid_device_info *lumihid_enumerate(unsigned short vendor_id,
                                                             unsigned short product_id);
LUMIHID_EXPORT void lumihid_free_enumeration(struct lumihid_device_info *devices);
// With a serial number the first device carrying it; otherwise the first device when the filter is
// null, else the last one whose path is one of the filter's paths. error_code becomes 1 only when a
// chosen device failed to open.
LUMIHID_EXPORT lumihid_device *lumihid_open(unsigned short vendor_id, unsigned short product_id,
                                            const wchar_t *serial_number, int *error_code,
                                            const char *filter);
LUMIHID_EXPORT lumihid_device *lumihid_open_path(const char *path, int *error_code);
LUMIHID_EXPORT void lumihid_close(lumihid_device *device);
// Bytes read, 0 for nothing within the time (negative milliseconds: wait without limit), -1 on failure.
LUMIHID_EXPORT int lumihid_read_timeout(lumihid_device *device, unsigned char *data, size_t length,
                                        int milliseconds);
LUMIHID_EXPORT int lumihid_read(lumihid_device *device, unsigned char *data, size_t length);
// Pads shorter data with zeros to the output report length; bytes written or -1.
LUMIHID_EXPORT int lumihid_write(lumihid_device *device, const unsigned char *data, size_t length);
LUMIHID_EXPORT int lumihid_set_nonblocking(lumihid_device *device, int nonblocking);
// Input report bytes without the report id, output report bytes with it; 0 when unknown.
LUMIHID_EXPORT int lumihid_get_max_input_report_length(lumihid_device *device);
LUMIHID_EXPORT int lumihid_get_max_output_report_length(lumihid_device *device);
LUMIHID_EXPORT int lumihid_send_feature_report(lumihid_device *device, const unsigned char *data,
                                               size_t length);
LUMIHID_EXPORT int lumihid_get_feature_report(lumihid_device *device, unsigned char *data, size_t length);
LUMIHID_EXPORT int lumihid_get_manufacturer_string(lumihid_device *device, wchar_t *text, size_t length);
LUMIHID_EXPORT int lumihid_get_product_string(lumihid_device *device, wchar_t *text, size_t length);
LUMIHID_EXPORT int lumihid_get_serial_number_string(lumihid_device *device, wchar_t *text, size_t length);
LUMIHID_EXPORT int lumihid_get_indexed_string(lumihid_device *device, int index, wchar_t *text,
                                              size_t length);
LUMIHID_EXPORT const wchar_t *lumihid_error(lumihid_device *device);

#ifdef __cplusplus
}
#endif
