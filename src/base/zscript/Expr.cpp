/*
 * Gives the constructors of the tree, type, error and declaration unions their names and turns
 * their values into text. A variant or enum index picks the name from a static array, and the same
 * arrays, wrapped as tables, answer lookups by name. For compound values toString sets up a
 * Printer that appends to one string: ctor writes the name and passes the fields to the field
 * overloads, which come back through appendExpr and appendType for child nodes. The array order
 * must therefore follow the constructor order of the declarations.
 */
#include "base/zscript/Expr.hpp"

#include <array>
#include <charconv>

#include "platform/system/Num.hpp"

namespace zscript {

// A linear scan for an exact, case-sensitive match. The result is also the variant or enum index
// of that constructor: "EVar" in the expression table gives 2.
int TypeTable::indexOf(std::string_view name) const {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  return -1;
}

// The -1 keeps an unknown name apart from a constructor without fields: "EBreak" gives 0. Both
// spans must have the same length, since the index found in one is used unchecked in the other.
int TypeTable::fieldCount(std::string_view name) const {
  const int i = indexOf(name);
  return i < 0 ? -1 : fieldCounts[static_cast<std::size_t>(i)];
}

namespace {

constexpr std::array<std::string_view, 3> kConstNames{"CInt", "CFloat", "CString"};
constexpr std::array<int, 3> kConstFields{1, 1, 1};
// Entry i names alternative i of Expr::Node, so a new node kind goes at the same position here, in
// kExprFields and in the variant. Moving an entry in one of them alone still compiles but gives
// nodes the wrong name or count.
constexpr std::array<std::string_view, 27> kExprNames{
    "EConst", "EIdent", "EVar", "EParent", "EBlock", "EField", "EBinop", "EUnop", "ECall",
    "EIf", "EWhile", "EFor", "EBreak", "EContinue", "EFunction", "EReturn", "EArray", "EArrayDecl",
    "ENew", "EThrow", "ETry", "EObject", "ETernary", "ESwitch", "EDoWhile", "EMeta", "ECheckType"};
constexpr std::array<int, 27> kExprFields{1, 1, 3, 1, 1, 2, 3, 3, 2, 3, 2, 3, 0, 0,
                                          4, 1, 2, 1, 2, 1, 4, 1, 3, 3, 2, 3, 2};
constexpr std::array<std::string_view, 6> kCTypeNames{"CTPath", "CTFun", "CTAnon", "CTParent", "CTOpt", "CTNamed"};
constexpr std::array<int, 6> kCTypeFields{2, 2, 1, 1, 1, 2};
constexpr std::array<std::string_view, 10> kErrorNames{
    "EInvalidChar", "EUnexpected", "EUnterminatedString", "EUnterminatedComment", "EInvalidPreprocessor",
    "EUnknownVariable", "EInvalidIterator", "EInvalidOp", "EInvalidAccess", "ECustom"};
// The two zeros belong to the unterminated string and comment errors, which toString(const Error&)
// prints as a bare name.
constexpr std::array<int, 10> kErrorFields{1, 1, 0, 0, 1, 1, 1, 1, 1, 1};
constexpr std::array<std::string_view, 6> kAccessNames{"APublic", "APrivate", "AInline", "AOverride", "AStatic", "AMacro"};
constexpr std::array<int, 6> kAccessFields{0, 0, 0, 0, 0, 0};
constexpr std::array<std::string_view, 2> kKindNames{"KFunction", "KVar"};
constexpr std::array<int, 2> kKindFields{1, 1};
constexpr std::array<std::string_view, 4> kDeclNames{"DPackage", "DImport", "DClass", "DTypedef"};
constexpr std::array<int, 4> kDeclFields{1, 2, 1, 1};

// These compare declared sizes only. Order is not checked, and an array with too few initialisers
// still passes, its last names being empty.
static_assert(std::variant_size_v<Expr::Node> == kExprNames.size());
static_assert(std::variant_size_v<CType::Node> == kCTypeNames.size());
static_assert(std::variant_size_v<ModuleDecl::Node> == kDeclNames.size());

// The tables hold spans over the static arrays above, so copies of a table stay valid for the
// whole run.
const TypeTable kConstTable{kConstNames, kConstFields};
const TypeTable kExprTable{kExprNames, kExprFields};
const TypeTable kCTypeTable{kCTypeNames, kCTypeFields};
const TypeTable kErrorTable{kErrorNames, kErrorFields};
const TypeTable kAccessTable{kAccessNames, kAccessFields};
const TypeTable kKindTable{kKindNames, kKindFields};
const TypeTable kDeclTable{kDeclNames, kDeclFields};

// Builds text forms; every field kind of every type has one overload of `field`.
void appendInt(std::string& out, std::int32_t v) {
  // The longest value, -2147483648, takes 11 characters, so to_chars cannot run out of room. It
  // writes no terminator, which is why the end pointer bounds the append.
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  out.append(digits, end);
}

// A constant as its constructor with its value, written straight into the text being built.
void appendConst(std::string& out, const Const& c) {
  out += kConstNames[c.value.index()];
  out += '(';
  switch (c.index()) {
    case 0: appendInt(out, std::get<0>(c.value)); break;
    case 1: out += platform::system::num::numberToString(std::get<1>(c.value)); break;
    // The string goes in raw, without quotes or escapes: a text a,b prints as CString(a,b), so the
    // form cannot be split back reliably at its commas.
    default: out += std::get<2>(c.value); break;
  }
  out += ')';
}

// Writes every piece in place: a tree's text was mostly the copying of short temporary texts into longer ones.
struct Printer {
  std::string out;

  // Pass a std::string here, not a literal: a char pointer converts to bool before it converts to
  // std::string, so a literal would print as "true".
  void field(const std::string& s) { out += s; }
  void field(bool b) { out += b ? "true" : "false"; }
  void field(std::int32_t v) { appendInt(out, v); }
  void field(const Const& c) { appendConst(out, c); }
  // The cast to void gives both arms of the conditional the same type, as appendExpr returns
  // nothing.
  void field(const ExprPtr& e) { e ? appendExpr(*e) : (void)(out += "null"); }
  void field(const CTypePtr& t) { t ? appendType(*t) : (void)(out += "null"); }
  void field(FieldAccess a) { out += kAccessNames[static_cast<std::size_t>(a)]; }
  // An absent list prints "null" and an empty one "[]", so the two stay distinct in the text.
  template <class T> void field(const std::optional<T>& v) { v ? field(*v) : (void)(out += "null"); }
  template <class T> void field(const std::vector<T>& list) {
    out += '[';
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i) out += ',';
      field(list[i]);
    }
    out += ']';
  }
  // Records print their present fields only: an absent field is not the same as a null one.
  void field(const FunctionArg& a) {
    out += "{name: ";
    out += a.name;
    if (a.opt) out += *a.opt ? ", opt: true" : ", opt: false";
    if (a.t) { out += ", t: "; field(a.t); }
    if (a.value) { out += ", value: "; field(a.value); }
    out += '}';
  }
  void field(const ObjectFieldEntry& f) {
    out += "{name: ";
    out += f.name;
    out += ", e: ";
    field(f.e);
    out += '}';
  }
  void field(const SwitchCaseEntry& c) { out += "{values: "; field(c.values); out += ", expr: "; field(c.expr); out += '}'; }
  void field(const MetaEntry& m) {
    out += "{name: " + m.name;
    if (m.params) { out += ", params: "; field(*m.params); }
    out += '}';
  }
  void field(const AnonFieldEntry& f) {
    out += "{name: " + f.name + ", t: ";
    field(f.t);
    if (f.meta) { out += ", meta: "; field(*f.meta); }
    out += '}';
  }
  void field(const FunctionDef& f) {
    out += "{args: "; field(f.args); out += ", expr: "; field(f.expr);
    if (f.ret) { out += ", ret: "; field(f.ret); }
    out += '}';
  }
  // All four parts may be absent, so sep stays empty until one has been written. With only set and
  // type present the result is "{set: x, type: ...}", and with none it is "{}".
  void field(const VarDef& v) {
    out += "{";
    const char* sep = "";
    if (v.get) { out += "get: " + *v.get; sep = ", "; }
    if (v.set) { out += sep; out += "set: " + *v.set; sep = ", "; }
    if (v.expr) { out += sep; out += "expr: "; field(v.expr); sep = ", "; }
    if (v.type) { out += sep; out += "type: "; field(v.type); }
    out += '}';
  }
  // The constructor wraps a whole record, so a default FunctionDef prints as "KFunction({args: [],
  // expr: null})".
  void field(const FieldKind& k) { std::visit([&](const auto& d) { ctor(kKindNames[k.value.index()], d); }, k.value); }
  void field(const FieldDef& f) {
    out += "{name: " + f.name + ", meta: "; field(f.meta); out += ", kind: "; field(f.kind);
    out += ", access: "; field(f.access); out += '}';
  }
  void field(const EmptyParams&) { out += "{}"; }
  // Every field is written here, present or not: a class with a null extend shows "extend: null".
  void field(const ClassDef& c) {
    out += "{name: " + c.name + ", params: {}, meta: "; field(c.meta);
    out += ", isPrivate: "; field(c.isPrivate); out += ", extend: "; field(c.extend);
    out += ", implement: "; field(c.implement); out += ", fields: "; field(c.fields);
    out += ", isExtern: "; field(c.isExtern); out += '}';
  }
  void field(const TypeAliasDef& t) {
    out += "{name: " + t.name + ", params: {}, meta: "; field(t.meta);
    out += ", isPrivate: "; field(t.isPrivate); out += ", t: "; field(t.t); out += '}';
  }

  // The comma fold runs left to right, with sep empty for the first field and "," afterwards. A
  // binop with op +, the constant 1 and the identifier x becomes
  // "EBinop(+,EConst(CInt(1)),EIdent(x))". Without fields the parentheses are left out too, giving
  // "EBreak".
  template <class... Fs> void ctor(std::string_view name, const Fs&... fields) {
    out += name;
    if constexpr (sizeof...(Fs) > 0) {
      out += '(';
      const char* sep = "";
      ((out += sep, field(fields), sep = ","), ...);
      out += ')';
    }
  }

  // Recurses through field(const ExprPtr&), one round per nesting level, so stack use grows with
  // the depth of the tree.
  void appendExpr(const Expr& e) {
    const std::string_view n = e.name();
    std::visit(
        [&](const auto& p) {
          using T = std::decay_t<decltype(p)>;
          using X = Expr;
          // Each branch lists the fields in declaration order, and their number should agree with
          // kExprFields, which the compiler does not compare. A node kind without a branch reaches
          // the final static_assert and stops the build.
          if constexpr (std::is_same_v<T, X::EConst>) ctor(n, p.value);
          else if constexpr (std::is_same_v<T, X::EIdent>) ctor(n, p.name);
          else if constexpr (std::is_same_v<T, X::EVar>) ctor(n, p.name, p.type, p.value);
          else if constexpr (std::is_same_v<T, X::EParent>) ctor(n, p.e);
          else if constexpr (std::is_same_v<T, X::EBlock>) ctor(n, p.exprs);
          else if constexpr (std::is_same_v<T, X::EField>) ctor(n, p.e, p.field);
          else if constexpr (std::is_same_v<T, X::EBinop>) ctor(n, p.op, p.e1, p.e2);
          else if constexpr (std::is_same_v<T, X::EUnop>) ctor(n, p.op, p.prefix, p.e);
          else if constexpr (std::is_same_v<T, X::ECall>) ctor(n, p.e, p.params);
          else if constexpr (std::is_same_v<T, X::EIf>) ctor(n, p.cond, p.e1, p.e2);
          else if constexpr (std::is_same_v<T, X::EWhile>) ctor(n, p.cond, p.e);
          else if constexpr (std::is_same_v<T, X::EFor>) ctor(n, p.v, p.it, p.e);
          else if constexpr (std::is_same_v<T, X::EBreak> || std::is_same_v<T, X::EContinue>) ctor(n);
          else if constexpr (std::is_same_v<T, X::EFunction>) ctor(n, p.args, p.e, p.name, p.ret);
          else if constexpr (std::is_same_v<T, X::EReturn>) ctor(n, p.e);
          else if constexpr (std::is_same_v<T, X::EArray>) ctor(n, p.e, p.index);
          else if constexpr (std::is_same_v<T, X::EArrayDecl>) ctor(n, p.e);
          else if constexpr (std::is_same_v<T, X::ENew>) ctor(n, p.cl, p.params);
          else if constexpr (std::is_same_v<T, X::EThrow>) ctor(n, p.e);
          else if constexpr (std::is_same_v<T, X::ETry>) ctor(n, p.e, p.v, p.t, p.ecatch);
          else if constexpr (std::is_same_v<T, X::EObject>) ctor(n, p.fl);
          else if constexpr (std::is_same_v<T, X::ETernary>) ctor(n, p.cond, p.e1, p.e2);
          else if constexpr (std::is_same_v<T, X::ESwitch>) ctor(n, p.e, p.cases, p.defaultExpr);
          else if constexpr (std::is_same_v<T, X::EDoWhile>) ctor(n, p.cond, p.e);
          else if constexpr (std::is_same_v<T, X::EMeta>) ctor(n, p.name, p.args, p.e);
          else if constexpr (std::is_same_v<T, X::ECheckType>) ctor(n, p.e, p.t);
          else static_assert(sizeof(T) == 0, "every node kind prints");
        },
        e.node);
  }

  void appendType(const CType& t) {
    const std::string_view n = t.name();
    std::visit(
        [&](const auto& p) {
          using T = std::decay_t<decltype(p)>;
          // The last branch serves CTParent and CTOpt, whose single field is t. CTNamed also has a
          // t, so it must be tested earlier or its n would be dropped. A path of a and B without
          // parameters prints "CTPath([a,B],null)".
          if constexpr (std::is_same_v<T, CType::CTPath>) ctor(n, p.path, p.params);
          else if constexpr (std::is_same_v<T, CType::CTFun>) ctor(n, p.args, p.ret);
          else if constexpr (std::is_same_v<T, CType::CTAnon>) ctor(n, p.fields);
          else if constexpr (std::is_same_v<T, CType::CTNamed>) ctor(n, p.n, p.t);
          else ctor(n, p.t);
        },
        t.node);
  }
};

}  // namespace

// The name accessors return views into the static arrays, so a name outlives the value it was
// asked of.
std::string_view Const::name() const { return kConstNames[value.index()]; }
const TypeTable& Const::table() { return kConstTable; }
std::string_view Expr::name() const { return kExprNames[node.index()]; }
const TypeTable& Expr::table() { return kExprTable; }
std::string_view CType::name() const { return kCTypeNames[node.index()]; }
const TypeTable& CType::table() { return kCTypeTable; }
// The kind indexes the array unchecked, so it must be one of the declared enumerators.
std::string_view Error::name() const { return kErrorNames[static_cast<std::size_t>(kind)]; }
const TypeTable& Error::table() { return kErrorTable; }
const TypeTable& fieldAccessTable() { return kAccessTable; }
std::string_view FieldKind::name() const { return kKindNames[value.index()]; }
const TypeTable& FieldKind::table() { return kKindTable; }
std::string_view ModuleDecl::name() const { return kDeclNames[node.index()]; }
const TypeTable& ModuleDecl::table() { return kDeclTable; }

// The text is built from error_, because the parameter has been moved from by then. This relies on
// error_ being declared before text_ in the class, as members are initialised in declaration
// order. Building it here lets what() just hand out a pointer.
ScriptError::ScriptError(Error error) : error_(std::move(error)), text_(toString(error_)) {}

std::string toString(const Const& value) {
  std::string out;
  appendConst(out, value);
  return out;
}

std::string toString(const Expr& value) {
  Printer p;
  // Room for a small tree's text at once, rather than growing through every smaller size.
  p.out.reserve(256);
  p.appendExpr(value);
  // The move is needed: out is a member of a local, not a local itself, so a plain return would
  // copy the text.
  return std::move(p.out);
}
// Gives a null tree the same text that a null child gets inside a larger tree.
std::string toString(const ExprPtr& value) { return value ? toString(*value) : "null"; }
std::string toString(const CType& value) {
  Printer p;
  p.appendType(value);
  return std::move(p.out);
}
std::string toString(const CTypePtr& value) { return value ? toString(*value) : "null"; }

std::string toString(const Error& value) {
  Printer p;
  // The kind decides which member counts: code for EInvalidChar, giving for instance
  // "EInvalidChar(36)", neither for the two unterminated kinds, and text for the rest.
  switch (value.kind) {
    case Error::EInvalidChar: p.ctor(value.name(), value.code); break;
    case Error::EUnterminatedString:
    case Error::EUnterminatedComment: p.ctor(value.name()); break;
    default: p.ctor(value.name(), value.text); break;
  }
  return std::move(p.out);
}

std::string toString(FieldAccess value) { return std::string(kAccessNames[static_cast<std::size_t>(value)]); }

std::string toString(const FieldKind& value) {
  Printer p;
  p.field(value);
  return std::move(p.out);
}

std::string toString(const ModuleDecl& value) {
  Printer p;
  const std::string_view n = value.name();
  std::visit(
      [&](const auto& d) {
        using T = std::decay_t<decltype(d)>;
        // DClass and DTypedef share the last branch because both keep their record in def, and its
        // type selects the field overload. An import of a and B with everything set prints
        // "DImport([a,B],true)".
        if constexpr (std::is_same_v<T, ModuleDecl::DPackage>) p.ctor(n, d.path);
        else if constexpr (std::is_same_v<T, ModuleDecl::DImport>) p.ctor(n, d.path, d.everything);
        else p.ctor(n, d.def);
      },
      value.node);
  return std::move(p.out);
}

}  // namespace zscript
