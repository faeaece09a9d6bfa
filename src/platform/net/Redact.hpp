#pragma once
#include <string>
#include <string_view>

namespace platform::net {

// The one place that decides what of a URL or a form body may appear in a trace line. Session
// tokens travel in query strings and passwords in form bodies, so the values of secret parameters
// are replaced by "***": names token, authtoken, pass, passwd, any name ending in "_token"
// (auth_token, authentication_token, ...) and any name containing "password". A bracketed name
// counts by its innermost part (user[password] is secret). Names are compared without regard to
// case, after percent-decoding. A password in the URL's user information (scheme://user:secret@host)
// is replaced the same way.
std::string redactUrl(std::string_view url);
// The same for a form-encoded body or a bare query ("a=1&user%5Bpassword%5D=x").
std::string redactForm(std::string_view form);
// Free text such as a web reply or an error body, which need not be well formed: the values of
// secret members of JSON text ("authentication_token":"x" -> "authentication_token":"***") and of
// secret name=value pairs anywhere in it (a URL or form inside the text) are masked.
std::string redactText(std::string_view text);
// Whether a parameter of this (already decoded) name carries a secret.
bool isSecretParameter(std::string_view name);

}  // namespace platform::net
