#pragma once
// The expression language's tree: literals, nodes, type annotations, module declarations and the failure value.
// Nodes are immutable and shared (shared_ptr<const ...>), so tools can hand back unchanged sub-trees as they are.
// Every type is a closed tagged union whose constructor index is the variant index: the binary form writes it.
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/dynamic/Storage.hpp"

namespace zscript {

struct Expr;
struct CType;
using ExprPtr = std::shared_ptr<const Expr>;
using CTypePtr = std::shared_ptr<const CType>;
using ExprList = std::vector<ExprPtr>;
using CTypeList = std::vector<CTypePtr>;
using Path = std::vector<std::string>;

// Constructor names and field counts of one type, in index order.
struct TypeTable {
  std::span<const std::string_view> names;
  std::span<const int> fieldCounts;
  int indexOf(std::string_view name) const;     // -1 when the type has no such constructor
  int fieldCount(std::string_view name) const;  // -1 when the type has no such constructor
};

namespace detail {
template <class T, class V> struct VariantIndex;
template <class T, class... Ts> struct VariantIndex<T, std::variant<Ts...>> {
  static constexpr int value = platform::dynamic::detail::kIndexOf<T, Ts...>;
};
}  // namespace detail

struct Const {
  std::variant<std::int32_t, double, std::string> value;  // CInt, CFloat, CString

  static Const CInt(std::int32_t v) { return {v}; }
  static Const CFloat(double v) { return {v}; }
  static Const CString(std::string v) { return {std::move(v)}; }
  int index() const { return static_cast<int>(value.index()); }
  std::string_view name() const;
  static const TypeTable& table();
  bool operator==(const Const&) const = default;
};

struct MetaEntry;
using Metadata = std::vector<MetaEntry>;

struct FunctionArg {
  std::string name;
  std::optional<bool> opt;  // present (and true) only when the argument is marked optional
  CTypePtr t;               // absent when no type is given
  ExprPtr value;            // absent when no default is given
};
struct ObjectFieldEntry {
  std::string name;
  ExprPtr e;
};
struct SwitchCaseEntry {
  ExprList values;
  ExprPtr expr;
};
struct MetaEntry {
  std::string name;
  std::optional<ExprList> params;  // absent without an argument list, which differs from an empty one
};
struct AnonFieldEntry {
  std::string name;
  CTypePtr t;
  std::optional<Metadata> meta;
};

struct Expr {
  struct EConst { Const value; };
  struct EIdent { std::string name; };
  struct EVar { std::string name; CTypePtr type; ExprPtr value; };
  struct EParent { ExprPtr e; };
  struct EBlock { ExprList exprs; };
  struct EField { ExprPtr e; std::string field; };
  struct EBinop { std::string op; ExprPtr e1; ExprPtr e2; };
  struct EUnop { std::string op; bool prefix; ExprPtr e; };
  struct ECall { ExprPtr e; ExprList params; };
  struct EIf { ExprPtr cond; ExprPtr e1; ExprPtr e2; };
  struct EWhile { ExprPtr cond; ExprPtr e; };
  struct EFor { std::string v; ExprPtr it; ExprPtr e; };
  struct EBreak {};
  struct EContinue {};
  struct EFunction { std::vector<FunctionArg> args; ExprPtr e; std::optional<std::string> name; CTypePtr ret; };
  struct EReturn { ExprPtr e; };
  struct EArray { ExprPtr e; ExprPtr index; };
  struct EArrayDecl { ExprList e; };
  struct ENew { std::string cl; ExprList params; };
  struct EThrow { ExprPtr e; };
  struct ETry { ExprPtr e; std::string v; CTypePtr t; ExprPtr ecatch; };
  struct EObject { std::vector<ObjectFieldEntry> fl; };
  struct ETernary { ExprPtr cond; ExprPtr e1; ExprPtr e2; };
  struct ESwitch { ExprPtr e; std::vector<SwitchCaseEntry> cases; ExprPtr defaultExpr; };
  struct EDoWhile { ExprPtr cond; ExprPtr e; };
  struct EMeta { std::string name; std::optional<ExprList> args; ExprPtr e; };
  struct ECheckType { ExprPtr e; CTypePtr t; };

  using Node = std::variant<EConst, EIdent, EVar, EParent, EBlock, EField, EBinop, EUnop, ECall, EIf, EWhile, EFor,
                            EBreak, EContinue, EFunction, EReturn, EArray, EArrayDecl, ENew, EThrow, ETry, EObject,
                            ETernary, ESwitch, EDoWhile, EMeta, ECheckType>;
  Node node;

  // The one way to build a node; EBreak and EContinue come back as their shared constants.
  template <class T> static ExprPtr make(T payload) {
    if constexpr (std::is_same_v<T, EBreak> || std::is_same_v<T, EContinue>) {
      static const ExprPtr shared = std::make_shared<const Expr>(Expr{T{}});
      return shared;
    } else {
      return std::make_shared<const Expr>(Expr{std::move(payload)});
    }
  }
  template <class T> static constexpr int indexOf() { return detail::VariantIndex<T, Node>::value; }
  template <class T> const T* as() const { return std::get_if<T>(&node); }
  int index() const { return static_cast<int>(node.index()); }
  std::string_view name() const;
  static const TypeTable& table();
};

struct CType {
  struct CTPath { Path path; std::optional<CTypeList> params; };
  struct CTFun { CTypeList args; CTypePtr ret; };
  struct CTAnon { std::vector<AnonFieldEntry> fields; };
  struct CTParent { CTypePtr t; };
  struct CTOpt { CTypePtr t; };
  struct CTNamed { std::string n; CTypePtr t; };

  using Node = std::variant<CTPath, CTFun, CTAnon, CTParent, CTOpt, CTNamed>;
  Node node;

  template <class T> static CTypePtr make(T payload) { return std::make_shared<const CType>(CType{std::move(payload)}); }
  template <class T> static constexpr int indexOf() { return detail::VariantIndex<T, Node>::value; }
  template <class T> const T* as() const { return std::get_if<T>(&node); }
  int index() const { return static_cast<int>(node.index()); }
  std::string_view name() const;
  static const TypeTable& table();
};

// The value every failure of the lexer, the parser and the interpreter is raised with. It carries no position.
struct Error {
  enum Kind : int {
    EInvalidChar, EUnexpected, EUnterminatedString, EUnterminatedComment, EInvalidPreprocessor,
    EUnknownVariable, EInvalidIterator, EInvalidOp, EInvalidAccess, ECustom
  };
  Kind kind = ECustom;
  std::int32_t code = 0;  // EInvalidChar only
  std::string text;       // the text field of the other constructors that have one

  static Error invalidChar(std::int32_t c) { return {EInvalidChar, c, {}}; }
  static Error unexpected(std::string s) { return {EUnexpected, 0, std::move(s)}; }
  static Error unterminatedString() { return {EUnterminatedString, 0, {}}; }
  static Error unterminatedComment() { return {EUnterminatedComment, 0, {}}; }
  static Error invalidPreprocessor(std::string s) { return {EInvalidPreprocessor, 0, std::move(s)}; }
  static Error unknownVariable(std::string s) { return {EUnknownVariable, 0, std::move(s)}; }
  static Error invalidIterator(std::string s) { return {EInvalidIterator, 0, std::move(s)}; }
  static Error invalidOp(std::string s) { return {EInvalidOp, 0, std::move(s)}; }
  static Error invalidAccess(std::string s) { return {EInvalidAccess, 0, std::move(s)}; }
  static Error custom(std::string s) { return {ECustom, 0, std::move(s)}; }

  int index() const { return kind; }
  std::string_view name() const;
  static const TypeTable& table();
  bool operator==(const Error&) const = default;
};

// Thrown to raise an Error; what() is the error's text form.
class ScriptError : public std::exception {
 public:
  explicit ScriptError(Error error);
  const Error& error() const { return error_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  Error error_;
  std::string text_;
};

enum class FieldAccess : int { APublic, APrivate, AInline, AOverride, AStatic, AMacro };
const TypeTable& fieldAccessTable();

struct FunctionDef {
  std::vector<FunctionArg> args;
  ExprPtr expr;
  CTypePtr ret;
};
struct VarDef {
  std::optional<std::string> get;
  std::optional<std::string> set;
  ExprPtr expr;
  CTypePtr type;
};
struct FieldKind {
  std::variant<FunctionDef, VarDef> value;  // KFunction, KVar
  int index() const { return static_cast<int>(value.index()); }
  std::string_view name() const;
  static const TypeTable& table();
};
struct FieldDef {
  std::string name;
  Metadata meta;
  FieldKind kind;
  std::vector<FieldAccess> access;
};

struct EmptyParams {};  // type parameters of declarations are not supported
struct ClassDef {
  std::string name;
  EmptyParams params;
  Metadata meta;
  bool isPrivate = false;
  CTypePtr extend;
  CTypeList implement;
  std::vector<FieldDef> fields;
  bool isExtern = false;
};
struct TypeAliasDef {
  std::string name;
  EmptyParams params;
  Metadata meta;
  bool isPrivate = false;
  CTypePtr t;
};

struct ModuleDecl {
  struct DPackage { Path path; };
  struct DImport { Path path; bool everything = false; };
  struct DClass { ClassDef def; };
  struct DTypedef { TypeAliasDef def; };

  using Node = std::variant<DPackage, DImport, DClass, DTypedef>;
  Node node;

  template <class T> const T* as() const { return std::get_if<T>(&node); }
  int index() const { return static_cast<int>(node.index()); }
  std::string_view name() const;
  static const TypeTable& table();
};

// Text forms: the constructor name, then its fields in parentheses separated by ","; absent fields print "null".
std::string toString(const Const& value);
std::string toString(const Expr& value);
std::string toString(const ExprPtr& value);
std::string toString(const CType& value);
std::string toString(const CTypePtr& value);
std::string toString(const Error& value);
std::string toString(FieldAccess value);
std::string toString(const FieldKind& value);
std::string toString(const ModuleDecl& value);

}  // namespace zscript
