# Boost, headers only (PropertyTree with its JSON reader and writer).
find_package(Boost 1.74 REQUIRED)

# The JSON parser includes <boost/bind.hpp>, which announces on every
# compilation that its global placeholders (_1, _2, ...) are deprecated; the
# parser itself relies on them. Keeping them, as Boost asks, leaves the
# build output to what matters.
add_compile_definitions(BOOST_BIND_GLOBAL_PLACEHOLDERS)
