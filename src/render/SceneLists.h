#pragma once
// The scene's sphere and segment lists and face block, for code that also
// includes Qt: the sphere list's storage has a member named like Qt's
// `slots` keyword macro, which is put aside while the scene headers are read.
#pragma push_macro("slots")
#undef slots
#include "scene/Grid3D.h"
#include "scene/GroupElem3D.h"
#include "scene/ModelOpenGL.h"
#pragma pop_macro("slots")
