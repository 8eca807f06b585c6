// Placeholder for the update check against the Button: it checks nothing. The complete check replaces
// this file.
#include "ClientCore.h"

void ClientCore::mfCheckVersionOnButton() {}
