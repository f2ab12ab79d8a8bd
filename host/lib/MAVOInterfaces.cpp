//===- MAVOInterfaces.cpp - interfaces targets implement ------------------===//

#include "mavo/MAVOInterfaces.h"

#include "mavo/MAVOAttrInterfaces.cpp.inc"
#include "mavo/MAVOTypeInterfaces.cpp.inc"
#include "mavo/MAVOOpInterfaces.cpp.inc"
