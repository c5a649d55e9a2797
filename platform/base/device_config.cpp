#include "platform/base/device_config.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct DeviceConfig {
    int width = 480;
    int height = 640;
    int dpi = 192;
    bool read = false;
};

DeviceConfig &Config()
{
    static DeviceConfig config;
    if (!config.read) {
        config.read = true;
        if (const char *screen = getenv("MEBIRAKO_SCREEN")) {
            int w, h;
            if (sscanf(screen, "%dx%d", &w, &h) == 2 && w >= 100 && h >= 100 && w <= 8000 && h <= 8000) {
                config.width = w;
                config.height = h;
            } else {
                fprintf(stderr, "mebirako: MEBIRAKO_SCREEN=%s is not WIDTHxHEIGHT; using 480x640\n", screen);
            }
        }
        if (const char *dpi = getenv("MEBIRAKO_DPI")) {
            const int d = atoi(dpi);
            if (d >= 48 && d <= 480)
                config.dpi = d;
            else
                fprintf(stderr, "mebirako: MEBIRAKO_DPI=%s is out of range; using 192\n", dpi);
        }
    }
    return config;
}

}  // namespace

int DeviceScreenWidth(void)
{
    return Config().width;
}

int DeviceScreenHeight(void)
{
    return Config().height;
}

void SetDeviceScreenSize(int width, int height)
{
    Config().width = width;
    Config().height = height;
}

int DeviceDpi(void)
{
    return Config().dpi;
}

void SetDeviceConfig(int width, int height, int dpi)
{
    DeviceConfig &c = Config();
    if (width > 0)
        c.width = width;
    if (height > 0)
        c.height = height;
    if (dpi > 0)
        c.dpi = dpi;
}

static int ScaledBarHeight()
{
    return (26 * DeviceDpi() + 48) / 96;
}

int DeviceTaskBarHeight(void)
{
    return ScaledBarHeight();
}

int DeviceMenuBarHeight(void)
{
    return ScaledBarHeight();
}

const char *DeviceStorePath(void)
{
    static const std::string path = [] {
        if (const char *store = getenv("MEBIRAKO_STORE"); store && *store)
            return std::string(store);
        if (const char *data = getenv("XDG_DATA_HOME"); data && *data)
            return std::string(data) + "/mebirako/pim.vol";
        const char *home = getenv("HOME");
        return std::string(home ? home : ".") + "/.local/share/mebirako/pim.vol";
    }();
    return path.c_str();
}
