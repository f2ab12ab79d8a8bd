//===- OperationRegistration.h - registering ops with their hooks -*- C++ -*-===//
//
// Registers operation classes with the context like `Dialect::addOperations`,
// through a model that forwards every hook to MLIR's own, with two
// differences in converting a properties attribute:
//  - an operation without properties refuses one with "this operation has
//    empty properties", the wording callers of this dialect match on (MLIR's
//    model words it differently and cannot be overridden);
//  - the generic builders convert without an error callback; the conversion
//    then reports nothing instead of calling through the null callback, and
//    the builder stops with its own fatal error.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_LIB_DIALECT_OPERATIONREGISTRATION_H
#define MAVOTEST_LIB_DIALECT_OPERATIONREGISTRATION_H

#include "mlir/IR/Dialect.h"
#include "mlir/IR/OperationSupport.h"

#include <memory>
#include <type_traits>

namespace vorlu::mavotest::detail {

/// Holds MLIR's model of the operation; a base class so that it is built
/// before the forwarding model, which takes over its interface map.
template <typename ConcreteOp>
struct MLIROpModelHolder {
  explicit MLIROpModelHolder(mlir::Dialect *dialect) : model(dialect) {}
  mlir::RegisteredOperationName::Model<ConcreteOp> model;
};

template <typename ConcreteOp>
class OperationModel final : private MLIROpModelHolder<ConcreteOp>,
                                     public mlir::OperationName::Impl {
  using MLIROpModelHolder<ConcreteOp>::model;

public:
  explicit OperationModel(mlir::Dialect *dialect)
      : MLIROpModelHolder<ConcreteOp>(dialect),
        Impl(ConcreteOp::getOperationName(), dialect,
             mlir::TypeID::get<ConcreteOp>(),
             std::move(model.getInterfaceMap())) {}

  mlir::LogicalResult
  setPropertiesFromAttr(mlir::OperationName name,
                        mlir::OpaqueProperties properties, mlir::Attribute attr,
                        llvm::function_ref<mlir::InFlightDiagnostic()> emitError)
      final {
    auto reportNothing = [] { return mlir::InFlightDiagnostic(); };
    if (!emitError)
      emitError = reportNothing;
    if constexpr (!ConcreteOp::hasProperties()) {
      emitError() << "this operation has empty properties";
      return mlir::failure();
    } else {
      return model.setPropertiesFromAttr(name, properties, attr, emitError);
    }
  }

  // Everything else is MLIR's own behaviour.
  mlir::LogicalResult
  foldHook(mlir::Operation *op, llvm::ArrayRef<mlir::Attribute> operands,
           llvm::SmallVectorImpl<mlir::OpFoldResult> &results) final {
    return model.foldHook(op, operands, results);
  }
  void getCanonicalizationPatterns(mlir::RewritePatternSet &patterns,
                                   mlir::MLIRContext *context) final {
    model.getCanonicalizationPatterns(patterns, context);
  }
  bool hasTrait(mlir::TypeID id) final { return model.hasTrait(id); }
  mlir::OperationName::ParseAssemblyFn getParseAssemblyFn() final {
    return model.getParseAssemblyFn();
  }
  void populateDefaultAttrs(const mlir::OperationName &name,
                            mlir::NamedAttrList &attrs) final {
    model.populateDefaultAttrs(name, attrs);
  }
  void printAssembly(mlir::Operation *op, mlir::OpAsmPrinter &printer,
                     llvm::StringRef name) final {
    model.printAssembly(op, printer, name);
  }
  mlir::LogicalResult verifyInvariants(mlir::Operation *op) final {
    return model.verifyInvariants(op);
  }
  mlir::LogicalResult verifyRegionInvariants(mlir::Operation *op) final {
    return model.verifyRegionInvariants(op);
  }
  std::optional<mlir::Attribute> getInherentAttr(mlir::Operation *op,
                                                 llvm::StringRef name) final {
    return model.getInherentAttr(op, name);
  }
  void setInherentAttr(mlir::Operation *op, mlir::StringAttr name,
                       mlir::Attribute value) final {
    model.setInherentAttr(op, name, value);
  }
  void populateInherentAttrs(mlir::Operation *op,
                             mlir::NamedAttrList &attrs) final {
    model.populateInherentAttrs(op, attrs);
  }
  mlir::LogicalResult
  verifyInherentAttrs(mlir::OperationName name, mlir::NamedAttrList &attrs,
                      llvm::function_ref<mlir::InFlightDiagnostic()> emitError)
      final {
    return model.verifyInherentAttrs(name, attrs, emitError);
  }
  int getOpPropertyByteSize() final { return model.getOpPropertyByteSize(); }
  void initProperties(mlir::OperationName name, mlir::OpaqueProperties storage,
                      mlir::OpaqueProperties init) final {
    model.initProperties(name, storage, init);
  }
  void deleteProperties(mlir::OpaqueProperties properties) final {
    model.deleteProperties(properties);
  }
  void populateDefaultProperties(mlir::OperationName name,
                                 mlir::OpaqueProperties properties) final {
    model.populateDefaultProperties(name, properties);
  }
  mlir::Attribute getPropertiesAsAttr(mlir::Operation *op) final {
    return model.getPropertiesAsAttr(op);
  }
  void copyProperties(mlir::OpaqueProperties lhs,
                      mlir::OpaqueProperties rhs) final {
    model.copyProperties(lhs, rhs);
  }
  bool compareProperties(mlir::OpaqueProperties lhs,
                         mlir::OpaqueProperties rhs) final {
    return model.compareProperties(lhs, rhs);
  }
  llvm::hash_code hashProperties(mlir::OpaqueProperties properties) final {
    return model.hashProperties(properties);
  }
};

template <typename ConcreteOp>
void registerOperation(mlir::Dialect &dialect) {
  mlir::RegisteredOperationName::insert(
      std::make_unique<OperationModel<ConcreteOp>>(&dialect),
      ConcreteOp::getAttributeNames());
}

/// Registers the operations in the order given.
template <typename... ConcreteOps>
void registerOperations(mlir::Dialect &dialect) {
  (registerOperation<ConcreteOps>(dialect), ...);
}

} // namespace vorlu::mavotest::detail

#endif // MAVOTEST_LIB_DIALECT_OPERATIONREGISTRATION_H
