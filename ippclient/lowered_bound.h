// The bounds that tests may lower through the environment, so that they
// need not wait minutes or send half a gigabyte; nothing can raise them.
#ifndef IPPCLIENT_LOWERED_BOUND_H
#define IPPCLIENT_LOWERED_BOUND_H

namespace ippclient {

// The decimal value of the variable when it lies from 1 to bound; bound
// otherwise, also when the variable is unset or not a number.
unsigned long loweredBound(const char *variable, unsigned long bound);

} // namespace ippclient

#endif
