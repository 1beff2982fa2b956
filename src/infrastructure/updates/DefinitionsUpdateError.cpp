/*
 * Turns an error's kind into the text for the user. Kinds with arguments are formatted through
 * oLocF(), fixed texts are returned as written, and a platform message is passed on unchanged.
 */
#include "infrastructure/updates/DefinitionsUpdateError.h"

#include "common/Format.h"
#include "design/locale/Localization.h"

namespace ovra {

std::string DefinitionsUpdateError::localizedDescription() const {
    switch (kind) {
    case Kind::untrustedKey: return oLocF("规则库签名密钥不受信任：%@", {value});
    case Kind::invalidLibrary: return oLocF("规则库内容无效：%@", {value});
    case Kind::staleVersion: return oLocF("远端规则库版本 %@ 不高于当前版本 %@", {formatInt(remote), formatInt(current)});
    case Kind::endpointNotConfigured: return "未配置规则库更新地址";
    case Kind::insecureRemoteURL: return "规则库更新地址必须使用 HTTPS";
    case Kind::malformedEnvelope: return "规则库更新包格式无效";
    case Kind::invalidSignature: return "规则库签名校验失败";
    case Kind::badServerResponse:
    case Kind::platform: return value;
    }
    // Each enumerator returns above; this covers a `kind` holding another number.
    return value;
}

} // namespace ovra
