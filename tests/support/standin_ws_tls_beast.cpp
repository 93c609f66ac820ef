// WebSocket connections of the stand-in over TLS.
#include "standin_beast.hpp"

namespace standin::detail {

void start_ws(NetCtx& ctx, TlsStream&& s, Request&& req, const WsFaults& f) {
  std::make_shared<WsConn<TlsStream>>(ctx, std::move(s), f)->start(std::move(req));
}

}  // namespace standin::detail
