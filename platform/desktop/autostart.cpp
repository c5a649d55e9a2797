// The desktop's autostart entry for the reminder process (XDG Autostart
// Specification: a desktop entry in $XDG_CONFIG_HOME/autostart).
#include "platform/desktop/desktop.h"
#include "platform/base/layer_text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string DesktopInstallAutostart(const std::string &command, std::string *error)
{
    std::string folder;
    const char *config = getenv("XDG_CONFIG_HOME");
    const char *home = getenv("HOME");
    if (config && config[0] == '/')
        folder = config;
    else if (home && home[0] == '/')
        folder = std::string(home) + "/.config";
    else {
        *error = "neither XDG_CONFIG_HOME nor HOME is set";
        return "";
    }
    mkdir(folder.c_str(), 0700);
    folder += "/autostart";
    mkdir(folder.c_str(), 0755);
    // Exec quoting of the Desktop Entry Specification: the path in double
    // quotes, with ", `, $ and \ escaped by a backslash.
    std::string quoted = "\"";
    for (char c : command) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    // A "%" would start a field code.
    for (size_t at = quoted.find('%'); at != std::string::npos; at = quoted.find('%', at + 2))
        quoted.insert(at, "%");
    const std::string text = "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=" + LayerTextUtf8(LT_AUTOSTART_NAME) + "\n"
                             "Comment=" + LayerTextUtf8(LT_AUTOSTART_COMMENT) + "\n"
                             "Exec=" + quoted + "\n"
                             "Icon=x-office-calendar\n"
                             "NoDisplay=true\n"
                             "X-GNOME-Autostart-enabled=true\n";
    const std::string path = folder + "/mebirako-remind.desktop";
    const std::string temp = path + ".new";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0 || write(fd, text.data(), text.size()) != (ssize_t)text.size() || fsync(fd) != 0) {
        *error = "cannot write " + temp + ": " + strerror(errno);
        if (fd >= 0)
            close(fd);
        unlink(temp.c_str());
        return "";
    }
    close(fd);
    if (rename(temp.c_str(), path.c_str()) != 0) {
        *error = "cannot write " + path + ": " + strerror(errno);
        unlink(temp.c_str());
        return "";
    }
    return path;
}
