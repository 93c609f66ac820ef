// WebSocket connections of the stand-in over plain TCP.
#include "standin_beast.hpp"

namespace standin::detail {

void start_ws(NetCtx& ctx, PlainStream&& s, Request&& req, const WsFaults& f) {
  std::make_shared<WsConn<PlainStream>>(ctx, std::move(s), f)->start(std::move(req));
}

}  // namespace standin::detail
