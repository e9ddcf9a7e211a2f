#pragma once

// Internal: what a consumer's phases will reach elsewhere in the row, asked of the memory
// some consumers ahead, where the row is too wide for a core's caches. Changes nothing.
// Inline: the phase's loop says which step it asks for, and a call would cost as much
// as the asking.

#include "RunState.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

// From far ahead what the step after reads to find the next, then nearer what it leads to.
enum class Ahead { Far, Middle, Near };

#if defined(__x86_64__)
// Whether the processor has PREFETCHW (an older one may not know the instruction).
inline const bool hasPrefetchToWrite = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(0x80000001, &a, &b, &c, &d) && (c & bit_PRFCHW) != 0;
}();
#endif

// Asks for the line as one about to be written: a plain prefetch of a line another
// processor last wrote (the row was made ready there) would leave the write to ask again.
// The build targets processors in general, for which the compiler makes a plain prefetch
// of __builtin_prefetch(p, 1).
inline void prefetchToWrite(const double* p)
{
#if defined(__x86_64__)
    if (hasPrefetchToWrite)
        asm volatile("prefetchw %0" : : "m"(*reinterpret_cast<const char*>(p)));
    else
        __builtin_prefetch(p);
#else
    __builtin_prefetch(p, 1);
#endif
}

// Its start of period: the prices of the products its links name.
inline void prefetchStartPeriod(const RunState& run, uint32_t ei, uint32_t, Ahead distance)
{
    if (distance != Ahead::Middle) return;
    for (uint32_t j : run.t.productsLinks(ei)) {
        const uint32_t product = run.t.links[j].product;
        if (product != NoIndex) __builtin_prefetch(&run.products[product].UnitPrice);
    }
}

// Its purchases: from far ahead the products its links name and where their sales land,
// then the makers' Wages, then the wage links' flows and where the wages land.
inline void prefetchPurchases(const RunState& run, uint32_t ei, uint32_t i, Ahead distance)
{
    const double* row = run.row(i);
    for (uint32_t j : run.t.productsLinks(ei)) {
        const CompiledLink& link = run.t.links[j];
        if (link.product == NoIndex) continue;
        if (distance == Ahead::Far) {
            __builtin_prefetch(&run.products[link.product]);
            __builtin_prefetch(&run.t.products[link.product]);
            prefetchToWrite(row + link.incomeColumn);
            prefetchToWrite(row + link.salesCountColumn);
            continue;
        }
        const CompiledProduct& product = run.t.products[link.product];
        if (product.wageLink == NoIndex) continue;
        if (distance == Ahead::Middle) {
            prefetchToWrite(row + product.wagesColumn);
            continue;
        }
        prefetchToWrite(row + product.wages.flowColumn);
        prefetchToWrite(row + product.wages.incomeColumn);
    }
}
