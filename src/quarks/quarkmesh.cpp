// The Quark mesh operations: OBJ import, OBJ to ".qrk" conversion and ".qrk" loading.
// Placeholders that change nothing until the mesh formats arrive.
#include "quark.h"

void Quark::loadObj(std::string) {}
void Quark::convertObjToQrk(std::string) {}
void Quark::loadQrk(std::string) {}
