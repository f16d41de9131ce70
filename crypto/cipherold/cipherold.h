// cipherold: the system's encryption library. MyAES (containers and text
// encryption), MD5, the AES and DES file and buffer functions, and the plain
// exports under the settings password.
#pragma once
#include "crypto/cipherold/aes.h"
#include "crypto/cipherold/des.h"
#include "crypto/cipherold/exports.h"
#include "crypto/cipherold/md5.h"
#include "crypto/cipherold/myaes.h"
