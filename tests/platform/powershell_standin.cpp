// Stands in for PowerShell in the Windows tests: Wine's own powershell.exe runs nothing. It
// takes the command line the launcher gives PowerShell,
//   powershell.exe -NoProfile -NonInteractive -Command SCRIPT...
// and runs the few statements of the launcher's shortcut script on the system's WScript.Shell
// object, late-bound by name as PowerShell binds a COM object:
//   $w = New-Object -ComObject WScript.Shell
//   $s = $w.CreateShortcut('...')
//   $s.TargetPath = '...'   $s.WorkingDirectory = '...'
//   $s.Save()
// Strings are single-quoted; a quote is written twice inside one, and the typographic single
// quotes count as quotes, as in PowerShell. Statements end at ';' or a line break.
//
// Anything else, on the command line or in the script, stops it before it runs a statement,
// with a message on standard error and exit code 1, so a script it did not run in full never
// passes. As with PowerShell, a statement that fails when run writes its error and the next
// one runs; the exit code is 1 when the last statement failed and 0 otherwise.
#include <windows.h>
#include <oleauto.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

std::string utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// The launcher starts it with no console, so its standard error goes nowhere: a test that wants
// the reasons names a file for them.
void log_line(const std::string& text) {
  if (const wchar_t* log = _wgetenv(L"ZOR_STANDIN_LOG"); log != nullptr && *log != L'\0') {
    if (FILE* file = _wfopen(log, L"ab")) {
      std::fwrite(text.data(), 1, text.size(), file);
      std::fclose(file);
    }
  }
}

void say(std::string_view message) {
  const std::string text = "powershell stand-in: " + std::string(message) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  log_line(text);
}
void say(std::wstring_view message) { say(utf8(message)); }

bool same_word(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

std::wstring lower(std::wstring_view text) {
  std::wstring out(text);
  for (auto& c : out) c = static_cast<wchar_t>(std::towlower(c));
  return out;
}

// ---- the script's statements ------------------------------------------------------------

struct NewShell {
  std::wstring variable;
};
struct CreateShortcut {
  std::wstring variable;
  std::wstring shell;
  std::wstring path;
};
struct SetProperty {
  std::wstring variable;
  std::wstring property;  // as the script names it
  std::wstring value;
};
struct Save {
  std::wstring variable;
};
using Statement = std::variant<NewShell, CreateShortcut, SetProperty, Save>;

struct ParseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

bool is_single_quote(wchar_t c) { return c == L'\'' || c == 0x2018 || c == 0x2019 || c == 0x201A || c == 0x201B; }
bool is_name_char(wchar_t c) { return std::iswalnum(c) || c == L'_'; }

class Parser {
 public:
  explicit Parser(std::wstring_view text) : text_(text) {}

  std::vector<Statement> script() {
    std::vector<Statement> statements;
    for (;;) {
      blanks();
      if (at_end()) break;
      if (separator()) continue;
      statements.push_back(statement());
      blanks();
      if (!at_end() && !separator()) refuse("expected ';' or the end of the script");
    }
    return statements;
  }

 private:
  std::wstring_view text_;
  std::size_t at_ = 0;

  [[noreturn]] void refuse(std::string_view why) const {
    throw ParseError(std::string(why) + " at offset " + std::to_string(at_) + ": \"" +
                     utf8(text_.substr(at_, 40)) + "\"");
  }
  bool at_end() const { return at_ >= text_.size(); }
  wchar_t peek() const { return at_end() ? L'\0' : text_[at_]; }
  void blanks() {
    while (peek() == L' ' || peek() == L'\t') ++at_;
  }
  bool separator() {
    if (peek() == L';' || peek() == L'\n') {
      ++at_;
      return true;
    }
    if (peek() == L'\r' && at_ + 1 < text_.size() && text_[at_ + 1] == L'\n') {
      at_ += 2;
      return true;
    }
    return false;
  }
  void expect(wchar_t c, std::string_view what) {
    if (peek() != c) refuse("expected " + std::string(what));
    ++at_;
  }
  std::wstring name() {
    const std::size_t start = at_;
    while (!at_end() && is_name_char(peek())) ++at_;
    if (at_ == start) refuse("expected a name");
    return std::wstring(text_.substr(start, at_ - start));
  }
  std::wstring variable() {
    expect(L'$', "a variable");
    return lower(name());
  }
  // A word of a command's arguments: up to a blank or the end of the statement.
  std::wstring word() {
    const std::size_t start = at_;
    while (!at_end() && peek() != L' ' && peek() != L'\t' && peek() != L';' && peek() != L'\n' && peek() != L'\r')
      ++at_;
    return std::wstring(text_.substr(start, at_ - start));
  }
  std::wstring quoted() {
    if (!is_single_quote(peek())) refuse("expected a single-quoted string");
    ++at_;
    std::wstring value;
    for (;;) {
      if (at_end()) refuse("the string does not end");
      const wchar_t c = text_[at_++];
      if (!is_single_quote(c)) {
        value += c;
        continue;
      }
      if (!is_single_quote(peek())) return value;
      value += c;  // a quote written twice is one quote
      ++at_;
    }
  }

  Statement statement() {
    if (peek() != L'$') refuse("the stand-in runs only statements that start with a variable");
    const std::wstring target = variable();
    if (peek() == L'.') {
      ++at_;
      const std::wstring member = name();
      if (peek() == L'(') {
        ++at_;
        expect(L')', "')': Save takes no argument");
        if (!same_word(member, L"Save")) refuse("the stand-in calls no method " + utf8(member));
        return Save{target};
      }
      if (!same_word(member, L"TargetPath") && !same_word(member, L"WorkingDirectory"))
        refuse("the stand-in sets no property " + utf8(member));
      blanks();
      expect(L'=', "'='");
      blanks();
      return SetProperty{target, member, quoted()};
    }
    blanks();
    expect(L'=', "'='");
    blanks();
    if (peek() == L'$') {
      const std::wstring shell = variable();
      expect(L'.', "'.'");
      const std::wstring method = name();
      if (!same_word(method, L"CreateShortcut")) refuse("the stand-in calls no method " + utf8(method));
      expect(L'(', "'('");
      blanks();
      std::wstring path = quoted();
      blanks();
      expect(L')', "')'");
      return CreateShortcut{target, shell, std::move(path)};
    }
    if (!same_word(word(), L"New-Object")) refuse("the stand-in runs no command but New-Object");
    blanks();
    if (!same_word(word(), L"-ComObject")) refuse("New-Object: the stand-in takes only -ComObject");
    blanks();
    const std::wstring prog_id = is_single_quote(peek()) ? quoted() : word();
    if (!same_word(prog_id, L"WScript.Shell")) refuse("New-Object: the stand-in makes only WScript.Shell");
    return NewShell{target};
  }
};

// ---- running them ------------------------------------------------------------------------

struct Failure {
  std::wstring message;
};

std::wstring hresult_text(HRESULT hr) {
  wchar_t* buffer = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = buffer != nullptr ? buffer : L"";
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  wchar_t code[16];
  std::swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(hr));
  return text.empty() ? code : text + L" (" + code + L")";
}

// A COM object as PowerShell holds one: its IDispatch, members found by name.
class ComObject {
 public:
  ComObject() = default;
  explicit ComObject(IDispatch* dispatch) : dispatch_(dispatch) {}
  ComObject(const ComObject& other) : dispatch_(other.dispatch_) {
    if (dispatch_ != nullptr) dispatch_->AddRef();
  }
  ComObject& operator=(ComObject other) {
    std::swap(dispatch_, other.dispatch_);
    return *this;
  }
  ~ComObject() {
    if (dispatch_ != nullptr) dispatch_->Release();
  }

  // Calls a method with string arguments; its result, when it is an object.
  std::optional<ComObject> call(const std::wstring& method, const std::vector<std::wstring>& args) const {
    std::vector<VARIANT> values(args.size());
    // IDispatch takes the arguments last first.
    for (std::size_t i = 0; i < args.size(); ++i) {
      VariantInit(&values[i]);
      values[i].vt = VT_BSTR;
      values[i].bstrVal = SysAllocStringLen(args[args.size() - 1 - i].data(), static_cast<UINT>(args[args.size() - 1 - i].size()));
    }
    DISPPARAMS params{values.data(), nullptr, static_cast<UINT>(values.size()), 0};
    VARIANT result;
    VariantInit(&result);
    const HRESULT hr = invoke(method, DISPATCH_METHOD, params, &result);
    for (auto& v : values) VariantClear(&v);
    if (FAILED(hr)) throw Failure{L"Exception calling \"" + method + L"\": " + hresult_text(hr)};
    std::optional<ComObject> object;
    if (result.vt == VT_DISPATCH && result.pdispVal != nullptr) {
      result.pdispVal->AddRef();
      object = ComObject(result.pdispVal);
    }
    VariantClear(&result);
    return object;
  }

  void set(const std::wstring& property, const std::wstring& value) const {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&v, &named, 1, 1};
    const HRESULT hr = invoke(property, DISPATCH_PROPERTYPUT, params, nullptr);
    VariantClear(&v);
    if (FAILED(hr)) throw Failure{L"Exception setting \"" + property + L"\": " + hresult_text(hr)};
  }

 private:
  IDispatch* dispatch_ = nullptr;

  HRESULT invoke(const std::wstring& member, WORD kind, DISPPARAMS& params, VARIANT* result) const {
    std::wstring name = member;
    LPOLESTR names[] = {name.data()};
    DISPID id = 0;
    HRESULT hr = dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return hr;
    EXCEPINFO exception{};
    hr = dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, result, &exception, nullptr);
    // The object's own error travels in the exception record.
    if (hr == DISP_E_EXCEPTION && FAILED(exception.scode)) hr = exception.scode;
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    return hr;
  }
};

class Runner {
 public:
  // Runs one statement; false when it failed, having said why.
  bool run(const Statement& statement) {
    try {
      std::visit([this](const auto& s) { step(s); }, statement);
      return true;
    } catch (const Failure& failure) {
      say(failure.message);
      return false;
    }
  }

 private:
  std::map<std::wstring, ComObject> variables_;

  const ComObject& object(const std::wstring& variable) const {
    const auto found = variables_.find(variable);
    if (found == variables_.end()) throw Failure{L"$" + variable + L" holds no object"};
    return found->second;
  }

  void step(const NewShell& s) {
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(L"WScript.Shell", &clsid);
    if (FAILED(hr)) throw Failure{L"New-Object: no COM class WScript.Shell: " + hresult_text(hr)};
    IDispatch* dispatch = nullptr;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                          reinterpret_cast<void**>(&dispatch));
    if (FAILED(hr)) throw Failure{L"New-Object: WScript.Shell cannot be made: " + hresult_text(hr)};
    variables_[s.variable] = ComObject(dispatch);
  }
  void step(const CreateShortcut& s) {
    // Windows' WScript.Shell refuses other names; Wine's takes any.
    const std::wstring extension = s.path.size() >= 4 ? s.path.substr(s.path.size() - 4) : L"";
    if (!same_word(extension, L".lnk") && !same_word(extension, L".url"))
      throw Failure{L"Exception calling \"CreateShortcut\": The shortcut pathname must end with .lnk or .url."};
    auto shortcut = object(s.shell).call(L"CreateShortcut", {s.path});
    if (!shortcut) throw Failure{L"CreateShortcut gave no object"};
    variables_[s.variable] = *shortcut;
  }
  void step(const SetProperty& s) { object(s.variable).set(s.property, s.value); }
  void step(const Save& s) { (void)object(s.variable).call(L"Save", {}); }
};

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr) {
    say(L"the command line cannot be read");
    return 1;
  }
  std::optional<std::wstring> script;
  for (int i = 1; i < argc && !script; ++i) {
    const std::wstring_view arg = argv[i];
    if (same_word(arg, L"-NoProfile") || same_word(arg, L"-NonInteractive")) continue;
    if (!same_word(arg, L"-Command") || i + 1 >= argc) {
      say(L"the stand-in takes only -NoProfile, -NonInteractive and -Command SCRIPT, not \"" + std::wstring(arg) + L"\"");
      return 1;
    }
    // Everything after -Command is the script, its words joined by spaces.
    script.emplace();
    for (int j = i + 1; j < argc; ++j) *script += (j > i + 1 ? L" " : L"") + std::wstring(argv[j]);
  }
  LocalFree(argv);
  if (!script) {
    say(L"no -Command SCRIPT");
    return 1;
  }

  std::vector<Statement> statements;
  try {
    statements = Parser(*script).script();
  } catch (const ParseError& error) {
    say("not run: " + std::string(error.what()));
    return 1;
  }

  if (const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); FAILED(hr)) {
    say(L"COM cannot start: " + hresult_text(hr));
    return 1;
  }
  bool last_ok = true;
  std::size_t failed = 0;
  {
    Runner runner;
    for (const auto& statement : statements) {
      last_ok = runner.run(statement);
      if (!last_ok) ++failed;
    }
  }
  CoUninitialize();
  // In the log only, as PowerShell prints nothing for a script that went well: a run whose
  // statements all worked is told from one that never came.
  log_line("powershell stand-in: ran " + std::to_string(statements.size()) + " statements, " +
           std::to_string(failed) + " failed\n");
  return last_ok ? 0 : 1;
}
