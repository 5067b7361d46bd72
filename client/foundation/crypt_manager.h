// The client reaches the text cipher and digests through its foundation;
// they live in platform/crypto/ so that the servers share them without
// depending on client code.
#pragma once

#include "platform/crypto/crypt_manager.h"
