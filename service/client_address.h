// Who a request comes from, for the rate limit and the log. Behind a reverse
// proxy every request's peer is the proxy; only a proxy named as trusted is
// believed about the real client, through X-Forwarded-For.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The canonical text of an IPv4 or IPv6 address ("::ffff:1.2.3.4" becomes
// "1.2.3.4"); nothing when `text` is no address.
std::optional<std::string> CanonicalAddress(std::string_view text);

// The client of a request from `peer`. When `peer` is one of `trustedProxies`
// (canonical texts), X-Forwarded-For (all its lines joined with commas) is read
// from the right, skipping trusted proxies: the first other entry is the
// client, as the nearest trusted proxy saw it. An entry that is no address
// stops the walk and the peer counts. Entries further left were written by
// the client itself and are never believed.
std::string ClientAddress(std::string_view peer, std::string_view forwardedFor,
                          const std::vector<std::string>& trustedProxies);

// The key a client is rate-limited under: an IPv4 address itself, an IPv6
// address its /64 network, since one host usually has a whole /64 to itself.
std::string RateKey(const std::string& address);
