// The one way the request path says that something failed: a Result holds
// either the value asked for or the failure with its reason, never both and
// never neither. C++17 has no std::expected; this is the little of it that
// the programs need.
#ifndef IPPCLIENT_RESULT_H
#define IPPCLIENT_RESULT_H

#include <cassert>
#include <utility>
#include <variant>

namespace ippclient {

// The failure that a Result is made from: `return Failed<Reason>{reason};`.
template <typename E> struct Failed
{
    E reason;
};

template <typename T, typename E> class [[nodiscard]] Result
{
public:
    Result(T value) : m_outcome(std::in_place_index<0>, std::move(value))
    {
    }
    Result(Failed<E> failed) : m_outcome(std::in_place_index<1>, std::move(failed.reason))
    {
    }

    bool ok() const
    {
        return m_outcome.index() == 0;
    }
    explicit operator bool() const
    {
        return ok();
    }

    T &value()
    {
        assert(ok());
        return *std::get_if<0>(&m_outcome);
    }
    const T &value() const
    {
        assert(ok());
        return *std::get_if<0>(&m_outcome);
    }
    T *operator->()
    {
        return &value();
    }
    T &operator*()
    {
        return value();
    }

    E &failure()
    {
        assert(!ok());
        return *std::get_if<1>(&m_outcome);
    }
    const E &failure() const
    {
        assert(!ok());
        return *std::get_if<1>(&m_outcome);
    }

private:
    std::variant<T, E> m_outcome;
};

} // namespace ippclient

#endif
