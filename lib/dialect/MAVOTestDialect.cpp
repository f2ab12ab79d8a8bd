//===- MAVOTestDialect.cpp - dialect object and registration --------------===//

#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestOps.h"
#include "mavotest/MAVOTestTypes.h"

#include "mavo/MAVODialect.h"
#include "mavo/MAVOOps.h"

using namespace mlir;
using namespace vorlu::mavotest;

#include "mavotest/MAVOTestDialect.cpp.inc"

namespace {
// How the context sees one of our operations: MLIR's own model for the class,
// with two differences in converting a properties attribute.
//  - An operation without properties refuses any properties attribute with
//    "this operation has empty properties".
//  - Builders convert without an error callback; the conversion then reports
//    nothing instead of calling through the null callback, and the builder
//    stops with its own fatal error.
template <typename ConcreteOp>
class OperationModel final : public OperationName::Impl {
  using Model = RegisteredOperationName::Model<ConcreteOp>;

public:
  // The class's interfaces are only handed out to MLIR's model; take them
  // over from it, since the context dispatches through this object.
  explicit OperationModel(Dialect *dialect)
      : Impl(ConcreteOp::getOperationName(), dialect,
             TypeID::get<ConcreteOp>(), mlir::detail::InterfaceMap()),
        model(dialect) {
    interfaceMap = std::move(model.getInterfaceMap());
  }

  LogicalResult
  setPropertiesFromAttr(OperationName name, OpaqueProperties properties,
                        Attribute attr,
                        function_ref<InFlightDiagnostic()> emitError) final {
    auto discard = [] { return InFlightDiagnostic(); };
    if (!emitError)
      emitError = discard;
    if constexpr (!Model::hasProperties) {
      emitError() << "this operation has empty properties";
      return failure();
    } else {
      return model.setPropertiesFromAttr(name, properties, attr, emitError);
    }
  }

  // Everything else is MLIR's.
  LogicalResult foldHook(Operation *op, ArrayRef<Attribute> operands,
                         SmallVectorImpl<OpFoldResult> &results) final {
    return model.foldHook(op, operands, results);
  }
  void getCanonicalizationPatterns(RewritePatternSet &patterns,
                                   MLIRContext *context) final {
    model.getCanonicalizationPatterns(patterns, context);
  }
  bool hasTrait(TypeID id) final { return model.hasTrait(id); }
  OperationName::ParseAssemblyFn getParseAssemblyFn() final {
    return model.getParseAssemblyFn();
  }
  void populateDefaultAttrs(const OperationName &name,
                            NamedAttrList &attrs) final {
    model.populateDefaultAttrs(name, attrs);
  }
  void printAssembly(Operation *op, OpAsmPrinter &printer,
                     StringRef defaultDialect) final {
    model.printAssembly(op, printer, defaultDialect);
  }
  LogicalResult verifyInvariants(Operation *op) final {
    return model.verifyInvariants(op);
  }
  LogicalResult verifyRegionInvariants(Operation *op) final {
    return model.verifyRegionInvariants(op);
  }
  std::optional<Attribute> getInherentAttr(Operation *op,
                                           StringRef name) final {
    return model.getInherentAttr(op, name);
  }
  void setInherentAttr(Operation *op, StringAttr name, Attribute value) final {
    model.setInherentAttr(op, name, value);
  }
  void populateInherentAttrs(Operation *op, NamedAttrList &attrs) final {
    model.populateInherentAttrs(op, attrs);
  }
  LogicalResult
  verifyInherentAttrs(OperationName name, NamedAttrList &attrs,
                      function_ref<InFlightDiagnostic()> emitError) final {
    return model.verifyInherentAttrs(name, attrs, emitError);
  }
  int getOpPropertyByteSize() final { return model.getOpPropertyByteSize(); }
  void initProperties(OperationName name, OpaqueProperties storage,
                      OpaqueProperties init) final {
    model.initProperties(name, storage, init);
  }
  void deleteProperties(OpaqueProperties properties) final {
    model.deleteProperties(properties);
  }
  void populateDefaultProperties(OperationName name,
                                 OpaqueProperties properties) final {
    model.populateDefaultProperties(name, properties);
  }
  Attribute getPropertiesAsAttr(Operation *op) final {
    return model.getPropertiesAsAttr(op);
  }
  void copyProperties(OpaqueProperties lhs, OpaqueProperties rhs) final {
    model.copyProperties(lhs, rhs);
  }
  bool compareProperties(OpaqueProperties lhs, OpaqueProperties rhs) final {
    return model.compareProperties(lhs, rhs);
  }
  llvm::hash_code hashProperties(OpaqueProperties properties) final {
    return model.hashProperties(properties);
  }

private:
  Model model;
};

// Registers the operations in the order given, as Dialect::addOperations does.
template <typename... Ops>
void registerOperations(Dialect &dialect) {
  (void)std::initializer_list<int>{
      0, (RegisteredOperationName::insert(
              std::make_unique<OperationModel<Ops>>(&dialect),
              Ops::getAttributeNames()),
          0)...};
}
} // namespace

void MAVOTestDialect::initialize() {
  // The host dialect comes first: our attributes implement its interfaces and
  // folded constants become its operations. While the host itself is being
  // loaded (and loads us), asking for it again would recurse.
  getContext()->loadDialect<vorlu::mavo::MAVODialect>();

  registerTypes();
  registerAttributes();
  registerOperations<
#define GET_OP_LIST
#include "mavotest/MAVOTestOps.cpp.inc"
      >(*this);
}

// A folded value re-enters the IR as a host constant when it is a typed
// attribute of exactly the requested type; the attribute may come from any
// dialect (hart ids fold to builtin index attributes).
Operation *MAVOTestDialect::materializeConstant(OpBuilder &builder,
                                                Attribute value, Type type,
                                                Location loc) {
  auto typed = dyn_cast<TypedAttr>(value);
  if (!typed || typed.getType() != type)
    return nullptr;
  return vorlu::mavo::ConstantOp::create(builder, loc, typed);
}
