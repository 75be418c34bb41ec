# The fixer's rewrite benchmark; included from bench/CMakeLists.txt.
find_package(benchmark REQUIRED)
add_executable(fixer_rewrite_bench ${CMAKE_CURRENT_LIST_DIR}/fixer_rewrite_bench.cpp)
target_link_libraries(fixer_rewrite_bench PRIVATE amendo_lib benchmark::benchmark)
