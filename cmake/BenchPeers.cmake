# Benchmark peers that need more than the build does: GTK 3 (with Xvfb to run it) and
# libvips. They are off by default, so neither the default build nor CI needs them;
# `scripts/setup --bench-peers` installs them and -DKX2_BENCH_PEERS=ON compiles them in.
# A benchmark compiles its GTK peer under KX2_HAVE_GTK3 and its libvips peer under
# KX2_HAVE_VIPS; without them it builds and runs as it does by default.
option(KX2_BENCH_PEERS "Build the benchmarks' GTK 3 and libvips peers (scripts/setup --bench-peers)" OFF)

if(NOT KX2_BENCH_PEERS OR KX2_FUZZ OR KX2_SANITIZE)
  return()
endif()

pkg_check_modules(GTK3 IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(VIPS IMPORTED_TARGET vips)
if(NOT GTK3_FOUND OR NOT VIPS_FOUND)
  message(FATAL_ERROR "KX2_BENCH_PEERS needs gtk+-3.0 and vips (pkg-config): run scripts/setup --bench-peers")
endif()

# The peers as targets a benchmark links: the library, the definition that turns its peer
# on, and for GTK the header that starts Xvfb where no display is set.
add_library(Kx2BenchGtk3 INTERFACE)
target_link_libraries(Kx2BenchGtk3 INTERFACE PkgConfig::GTK3)
target_include_directories(Kx2BenchGtk3 INTERFACE ${CMAKE_SOURCE_DIR}/testing/include)
target_compile_definitions(Kx2BenchGtk3 INTERFACE KX2_HAVE_GTK3=1)
add_library(Kx2BenchVips INTERFACE)
target_link_libraries(Kx2BenchVips INTERFACE PkgConfig::VIPS)
target_compile_definitions(Kx2BenchVips INTERFACE KX2_HAVE_VIPS=1)

# The benchmarks with such a peer. Their programs are made by the modules' own CMake files,
# later in the configure run, so the peers are linked once every folder has been read.
set(KX2_GTK3_PEER_BENCHES bench_comctl_listview bench_user_dialog bench_skin_comctl bench_skin_controls
    bench_skin_frame bench_skin_menu)
set(KX2_VIPS_PEER_BENCHES bench_luminar)

function(kx2_link_bench_peers)
  foreach(pair "Kx2BenchGtk3;KX2_GTK3_PEER_BENCHES" "Kx2BenchVips;KX2_VIPS_PEER_BENCHES")
    list(GET pair 0 peer)
    list(GET pair 1 benches)
    foreach(bench ${${benches}})
      if(NOT TARGET ${bench})
        message(FATAL_ERROR "KX2_BENCH_PEERS: no benchmark ${bench} (cmake/BenchPeers.cmake names it)")
      endif()
      target_link_libraries(${bench} PRIVATE ${peer})
    endforeach()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kx2_link_bench_peers)
