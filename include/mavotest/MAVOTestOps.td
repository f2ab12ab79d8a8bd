//===- MAVOTestOps.td - all operations of the dialect ------*- tablegen -*-===//
//
// Test operations and instruction operations are generated together so that
// the dialect registers them in one list, ordered by class name.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_OPS_TD
#define MAVOTEST_OPS_TD

include "mavotest/MAVOTestAttrs.td"

// Every operation of the dialect derives from this class; the def name after
// the `MAVOTest_` prefix is the C++ class name, which orders registration.
class MAVOTest_Op<string mnemonic, list<Trait> traits = []>
    : Op<MAVOTest_Dialect, mnemonic, traits>;

include "mavotest/TestOps.td"
include "mavotest/InstructionOps.td"

#endif // MAVOTEST_OPS_TD
