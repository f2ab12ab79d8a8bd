// RV32I instruction operations.
