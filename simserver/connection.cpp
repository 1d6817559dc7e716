// One client connection; see connection.h. Built the way CUPS's own sample
// server (ippeveprinter) is: httpReadRequest, httpUpdate, ippRead, then
// httpWriteResponse and the response as libcups encoded it (Service).
#include "connection.h"

#include <strings.h>

#include <cstring>
#include <string>

namespace simserver {

namespace {

// Sends an HTTP status (400, 401) with a short text. Without one when the
// request body could not be read to its end: libcups would not send it.
bool sendText(http_t *http, http_status_t status, bool keepOpen) {
  std::string message = std::to_string(status) + " - " + httpStatus(status) + "\n";
  if (httpGetState(http) == HTTP_STATE_POST_RECV) message.clear();
  httpClearFields(http);
  if (status == HTTP_STATUS_UNAUTHORIZED) httpSetField(http, HTTP_FIELD_WWW_AUTHENTICATE, "Basic realm=\"CUPS\"");
  // httpWriteResponse would say "close" for any status from 400 up; after a
  // 401 the connection stays open for the client's second try.
  httpSetField(http, HTTP_FIELD_CONNECTION, keepOpen ? "Keep-Alive" : "close");
  httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "text/plain");
  if (message.empty()) httpSetField(http, HTTP_FIELD_CONTENT_LENGTH, "0"); // httpSetLength(0) means chunked
  else httpSetLength(http, message.size());
  if (httpWriteResponse(http, status) < 0) return false;
  return message.empty() || httpWrite2(http, message.data(), message.size()) >= 0;
}

// Sends the IPP reply as the delivery asks; false when the connection must
// be closed afterwards.
bool sendReply(http_t *http, const Reply &reply, StopSignal &stop) {
  if (reply.httpStatus != HTTP_STATUS_OK) return sendText(http, reply.httpStatus, reply.keepOpen) && reply.keepOpen;
  if (reply.delivery == Delivery::Close) return false;

  httpClearFields(http);
  if (!reply.keepOpen) httpSetField(http, HTTP_FIELD_CONNECTION, "close");
  httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
  httpSetLength(http, reply.body.size());
  if (httpWriteResponse(http, HTTP_STATUS_OK) < 0) return false;

  switch (reply.delivery) {
  case Delivery::Send:
    return httpWrite2(http, reply.body.data(), reply.body.size()) >= 0 && reply.keepOpen;
  case Delivery::Truncate:
    httpWrite2(http, reply.body.data(), reply.body.size() / 2);
    httpFlushWrite(http);
    return false;
  case Delivery::Stall:
    httpFlushWrite(http);
    stop.waitFor(reply.seconds);
    return false;
  case Delivery::Close:
    break;
  }
  return false;
}

// Reads what is left of the request body, and no further: libcups sends a
// response body only once the request body is read to its end (state
// POST_SEND); one read too many would move it on to WAITING.
void drainBody(http_t *http) {
  char buffer[8192];
  while (httpGetState(http) == HTTP_STATE_POST_RECV && httpRead2(http, buffer, sizeof(buffer)) > 0) {
  }
}

bool wantsKeepAlive(http_t *http) {
  const char *connection = httpGetField(http, HTTP_FIELD_CONNECTION);
  if (httpGetVersion(http) >= HTTP_VERSION_1_1) return !connection || strcasecmp(connection, "close") != 0;
  return connection && strcasecmp(connection, "keep-alive") == 0;
}

// Reads and answers one request; false when the connection is to end.
bool serveRequest(http_t *http, Service &service, StopSignal &stop) {
  char uri[4096];
  http_state_t state;
  while ((state = httpReadRequest(http, uri, sizeof(uri))) == HTTP_STATE_WAITING) {
    if (stop.requested()) return false;
  }
  if (state == HTTP_STATE_ERROR) return false; // closed by the client, or unreadable

  IncomingRequest in;
  char scheme[32], userpass[256], host[256], resource[4096];
  int port = 0;
  if (httpSeparateURI(HTTP_URI_CODING_MOST, uri, scheme, sizeof(scheme), userpass, sizeof(userpass), host,
                      sizeof(host), &port, resource, sizeof(resource)) >= HTTP_URI_STATUS_OK)
    in.resource = resource;
  else
    in.resource = uri;

  http_status_t status = HTTP_STATUS_ERROR;
  if (state != HTTP_STATE_UNKNOWN_METHOD && state != HTTP_STATE_UNKNOWN_VERSION) {
    while ((status = httpUpdate(http)) == HTTP_STATUS_CONTINUE) {
    }
  }
  const char *type = httpGetField(http, HTTP_FIELD_CONTENT_TYPE);
  const bool isIpp = status == HTTP_STATUS_OK && state == HTTP_STATE_POST && type &&
                     strncasecmp(type, "application/ipp", 15) == 0;
  if (!isIpp) {
    if (status == HTTP_STATUS_OK) drainBody(http);
    Reply reply = service.handle(in); // logged; answered with HTTP 400
    sendText(http, reply.httpStatus, false);
    return false;
  }
  in.authorization = httpGetField(http, HTTP_FIELD_AUTHORIZATION) ? httpGetField(http, HTTP_FIELD_AUTHORIZATION) : "";
  const bool keepAlive = wantsKeepAlive(http);
  if (httpGetExpect(http) == HTTP_STATUS_CONTINUE && httpWriteResponse(http, HTTP_STATUS_CONTINUE) < 0) return false;

  IppPtr request(ippNew());
  ipp_state_t ippState;
  while ((ippState = ippRead(http, request.get())) != IPP_STATE_DATA) {
    if (ippState == IPP_STATE_ERROR) {
      in.readFailed = true;
      break;
    }
  }
  drainBody(http); // no operation takes a document
  // A body that ends early (or is empty) leaves libcups unable to send a
  // response body: that request is answered as not IPP.
  if (httpGetState(http) != HTTP_STATE_POST_RECV) in.ipp = request.get();

  Reply reply = service.handle(in);
  if (!keepAlive) reply.keepOpen = false;
  return sendReply(http, reply, stop);
}

} // namespace

void serveConnection(http_t *http, Service &service, StopSignal &stop) {
  while (!stop.requested()) {
    if (!httpWait(http, 1000)) continue; // idle keep-alive connection
    if (!serveRequest(http, service, stop)) break;
  }
}

} // namespace simserver
