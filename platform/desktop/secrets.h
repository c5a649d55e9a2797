// Account passwords: in the desktop's Secret Service (libsecret) when one
// runs, else in a file only the user can read,
// $XDG_CONFIG_HOME/mebirako/passwords (mode 0600 in a 0700 folder). A file
// that others can read is refused, not used. Passwords never reach a log
// or a message from here.
#pragma once

#include <string>

enum SecretPlace {
    SECRET_NOWHERE = 0,
    SECRET_SERVICE,  // the desktop's keyring
    SECRET_FILE,     // the passwords file
};

// Keeps the password of an account (replacing an older one). Returns
// true with *place set; false with the reason in *error.
bool SecretSave(const std::string &account, const std::string &password, SecretPlace *place, std::string *error);

// The password of an account. Returns false with *error "" when none is
// kept, or with the reason when it cannot be read.
bool SecretLoad(const std::string &account, std::string *password, std::string *error);

// Forgets the password of an account, wherever it is kept. Returns false
// with the reason when it could not be removed.
bool SecretForget(const std::string &account, std::string *error);

// The passwords file's path. This function can't fail.
std::string SecretFilePath(void);
