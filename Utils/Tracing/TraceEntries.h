#pragma once

// The one list of the tracing API's entries, in binding-table order. The rows,
// the pointer variables, the entry stubs, the row indices and the counts all
// derive from it.
//
// X(kind, identifier, export name, group mask, result, parameters, arguments)
//   kind LOCAL: the static part implements the entry, and the row keeps that
//               function when no collector binds it.
//   kind STUB:  a generated stub starts the collector initialisation and
//               forwards to what was bound; the row is null when unbound.
// The identifier names the row's pointer variable and functions; it equals the
// export name except for the second set of sync rows, which repeat four names.
//
// Only the domain and string-handle creators and the task begin and end are
// called by the module; the other parameter lists are this system's own.

#define TOLK_TRACE_ENTRIES(X)                                                                                      \
    X(LOCAL, __zeb_domain_createA, "__zeb_domain_createA", 0x1000, __zeb_domain*, (const char* name), (name))      \
    X(LOCAL, __zeb_domain_createW, "__zeb_domain_createW", 0x1000, __zeb_domain*, (const wchar_t* name), (name))   \
    X(LOCAL, __zeb_string_handle_createA, "__zeb_string_handle_createA", 0x1000, __zeb_string_handle*,             \
      (const char* text), (text))                                                                                  \
    X(LOCAL, __zeb_string_handle_createW, "__zeb_string_handle_createW", 0x1000, __zeb_string_handle*,             \
      (const wchar_t* text), (text))                                                                               \
    X(LOCAL, __zeb_counter_createA, "__zeb_counter_createA", 0x100, __zeb_counter*,                                \
      (const char* name, const char* domain), (name, domain))                                                      \
    X(LOCAL, __zeb_counter_createW, "__zeb_counter_createW", 0x100, __zeb_counter*,                                \
      (const wchar_t* name, const wchar_t* domain), (name, domain))                                                \
    X(LOCAL, __zeb_counter_create_typedA, "__zeb_counter_create_typedA", 0x100, __zeb_counter*,                    \
      (const char* name, const char* domain, std::int32_t type), (name, domain, type))                             \
    X(LOCAL, __zeb_counter_create_typedW, "__zeb_counter_create_typedW", 0x100, __zeb_counter*,                    \
      (const wchar_t* name, const wchar_t* domain, std::int32_t type), (name, domain, type))                       \
    X(LOCAL, __zeb_pause, "__zeb_pause", 0x3, void, (), ())                                                        \
    X(LOCAL, __zeb_resume, "__zeb_resume", 0x3, void, (), ())                                                      \
    X(LOCAL, __zeb_thread_set_nameA, "__zeb_thread_set_nameA", 0x4, void, (const char* name), (name))              \
    X(LOCAL, __zeb_thread_set_nameW, "__zeb_thread_set_nameW", 0x4, void, (const wchar_t* name), (name))           \
    X(LOCAL, __zeb_thread_ignore, "__zeb_thread_ignore", 0x4, void, (), ())                                        \
    X(LOCAL, __zeb_thr_name_setA, "__zeb_thr_name_setA", 0x5, int, (const char* name, int length), (name, length)) \
    X(LOCAL, __zeb_thr_name_setW, "__zeb_thr_name_setW", 0x5, int, (const wchar_t* name, int length),              \
      (name, length))                                                                                              \
    X(LOCAL, __zeb_thr_ignore, "__zeb_thr_ignore", 0x5, void, (), ())                                              \
    X(LOCAL, __zeb_enable_attach, "__zeb_enable_attach", 0xFFFFFFFF, void, (), ())                                 \
    X(STUB, __zeb_detach, "__zeb_detach", 0x3, void, (), ())                                                       \
    X(STUB, __zeb_sync_createA, "__zeb_sync_createA", 0x30, void,                                                  \
      (void* object, const char* type, const char* name, int attribute), (object, type, name, attribute))          \
    X(STUB, __zeb_sync_createW, "__zeb_sync_createW", 0x30, void,                                                  \
      (void* object, const wchar_t* type, const wchar_t* name, int attribute), (object, type, name, attribute))    \
    X(STUB, __zeb_sync_renameA, "__zeb_sync_renameA", 0x30, void, (void* object, const char* name), (object, name)) \
    X(STUB, __zeb_sync_renameW, "__zeb_sync_renameW", 0x30, void, (void* object, const wchar_t* name),             \
      (object, name))                                                                                              \
    X(STUB, __zeb_sync_destroy, "__zeb_sync_destroy", 0x30, void, (void* object), (object))                        \
    X(STUB, __zeb_sync_prepare, "__zeb_sync_prepare", 0x10, void, (void* object), (object))                        \
    X(STUB, __zeb_sync_cancel, "__zeb_sync_cancel", 0x10, void, (void* object), (object))                          \
    X(STUB, __zeb_sync_acquired, "__zeb_sync_acquired", 0x10, void, (void* object), (object))                      \
    X(STUB, __zeb_sync_releasing, "__zeb_sync_releasing", 0x10, void, (void* object), (object))                    \
    X(STUB, __zeb_suppress_push, "__zeb_suppress_push", 0x2000, void, (unsigned mask), (mask))                     \
    X(STUB, __zeb_suppress_pop, "__zeb_suppress_pop", 0x2000, void, (), ())                                        \
    X(STUB, __zeb_suppress_mark_range, "__zeb_suppress_mark_range", 0x2000, void,                                  \
      (int mode, unsigned mask, void* address, std::size_t size), (mode, mask, address, size))                     \
    X(STUB, __zeb_suppress_clear_range, "__zeb_suppress_clear_range", 0x2000, void,                                \
      (int mode, unsigned mask, void* address, std::size_t size), (mode, mask, address, size))                     \
    X(STUB, __zeb_fsync_prepare, "__zeb_sync_prepare", 0x20, void, (void* object), (object))                       \
    X(STUB, __zeb_fsync_cancel, "__zeb_sync_cancel", 0x20, void, (void* object), (object))                         \
    X(STUB, __zeb_fsync_acquired, "__zeb_sync_acquired", 0x20, void, (void* object), (object))                     \
    X(STUB, __zeb_fsync_releasing, "__zeb_sync_releasing", 0x20, void, (void* object), (object))                   \
    X(STUB, __zeb_model_site_begin, "__zeb_model_site_begin", 0x80, void,                                          \
      (void* site, void* instance, const char* name), (site, instance, name))                                      \
    X(STUB, __zeb_model_site_end, "__zeb_model_site_end", 0x80, void, (void* site, void* instance),                \
      (site, instance))                                                                                            \
    X(STUB, __zeb_model_task_begin, "__zeb_model_task_begin", 0x80, void,                                          \
      (void* task, void* instance, const char* name), (task, instance, name))                                      \
    X(STUB, __zeb_model_task_end, "__zeb_model_task_end", 0x80, void, (void* task, void* instance),                \
      (task, instance))                                                                                            \
    X(STUB, __zeb_model_lock_acquire, "__zeb_model_lock_acquire", 0x80, void, (void* lock), (lock))                \
    X(STUB, __zeb_model_lock_release, "__zeb_model_lock_release", 0x80, void, (void* lock), (lock))                \
    X(STUB, __zeb_model_record_allocation, "__zeb_model_record_allocation", 0x80, void,                            \
      (void* address, std::size_t size), (address, size))                                                          \
    X(STUB, __zeb_model_record_deallocation, "__zeb_model_record_deallocation", 0x80, void, (void* address),       \
      (address))                                                                                                   \
    X(STUB, __zeb_model_induction_uses, "__zeb_model_induction_uses", 0x80, void,                                  \
      (void* address, std::size_t size), (address, size))                                                          \
    X(STUB, __zeb_model_reduction_uses, "__zeb_model_reduction_uses", 0x80, void,                                  \
      (void* address, std::size_t size), (address, size))                                                          \
    X(STUB, __zeb_model_observe_uses, "__zeb_model_observe_uses", 0x80, void, (void* address, std::size_t size),   \
      (address, size))                                                                                             \
    X(STUB, __zeb_model_clear_uses, "__zeb_model_clear_uses", 0x80, void, (void* address), (address))              \
    X(STUB, __zeb_model_site_beginW, "__zeb_model_site_beginW", 0x80, void, (const wchar_t* name), (name))         \
    X(STUB, __zeb_model_task_beginW, "__zeb_model_task_beginW", 0x80, void, (const wchar_t* name), (name))         \
    X(STUB, __zeb_model_iteration_taskW, "__zeb_model_iteration_taskW", 0x80, void, (const wchar_t* name), (name)) \
    X(STUB, __zeb_model_site_beginA, "__zeb_model_site_beginA", 0x80, void, (const char* name), (name))            \
    X(STUB, __zeb_model_site_beginAL, "__zeb_model_site_beginAL", 0x80, void,                                      \
      (const char* name, std::size_t length), (name, length))                                                      \
    X(STUB, __zeb_model_task_beginA, "__zeb_model_task_beginA", 0x80, void, (const char* name), (name))            \
    X(STUB, __zeb_model_task_beginAL, "__zeb_model_task_beginAL", 0x80, void,                                      \
      (const char* name, std::size_t length), (name, length))                                                      \
    X(STUB, __zeb_model_iteration_taskA, "__zeb_model_iteration_taskA", 0x80, void, (const char* name), (name))    \
    X(STUB, __zeb_model_iteration_taskAL, "__zeb_model_iteration_taskAL", 0x80, void,                              \
      (const char* name, std::size_t length), (name, length))                                                      \
    X(STUB, __zeb_model_site_end_2, "__zeb_model_site_end_2", 0x80, void, (), ())                                  \
    X(STUB, __zeb_model_task_end_2, "__zeb_model_task_end_2", 0x80, void, (), ())                                  \
    X(STUB, __zeb_model_lock_acquire_2, "__zeb_model_lock_acquire_2", 0x80, void, (void* lock), (lock))            \
    X(STUB, __zeb_model_lock_release_2, "__zeb_model_lock_release_2", 0x80, void, (void* lock), (lock))            \
    X(STUB, __zeb_model_aggregate_task, "__zeb_model_aggregate_task", 0x80, void, (std::size_t count), (count))    \
    X(STUB, __zeb_model_disable_push, "__zeb_model_disable_push", 0x80, void, (int kind), (kind))                  \
    X(STUB, __zeb_model_disable_pop, "__zeb_model_disable_pop", 0x80, void, (), ())                                \
    X(STUB, __zeb_heap_function_createA, "__zeb_heap_function_createA", 0x800, void*,                              \
      (const char* name, const char* domain), (name, domain))                                                      \
    X(STUB, __zeb_heap_function_createW, "__zeb_heap_function_createW", 0x800, void*,                              \
      (const wchar_t* name, const wchar_t* domain), (name, domain))                                                \
    X(STUB, __zeb_heap_allocate_begin, "__zeb_heap_allocate_begin", 0x800, void,                                   \
      (void* function, std::size_t size, int initialized), (function, size, initialized))                          \
    X(STUB, __zeb_heap_allocate_end, "__zeb_heap_allocate_end", 0x800, void,                                       \
      (void* function, void** address, std::size_t size, int initialized), (function, address, size, initialized)) \
    X(STUB, __zeb_heap_free_begin, "__zeb_heap_free_begin", 0x800, void, (void* function, void* address),          \
      (function, address))                                                                                         \
    X(STUB, __zeb_heap_free_end, "__zeb_heap_free_end", 0x800, void, (void* function, void* address),              \
      (function, address))                                                                                         \
    X(STUB, __zeb_heap_reallocate_begin, "__zeb_heap_reallocate_begin", 0x800, void,                               \
      (void* function, void* address, std::size_t size, int initialized), (function, address, size, initialized))  \
    X(STUB, __zeb_heap_reallocate_end, "__zeb_heap_reallocate_end", 0x800, void,                                   \
      (void* function, void* address, void** moved_to, std::size_t size, int initialized),                         \
      (function, address, moved_to, size, initialized))                                                            \
    X(STUB, __zeb_heap_internal_access_begin, "__zeb_heap_internal_access_begin", 0x800, void, (), ())             \
    X(STUB, __zeb_heap_internal_access_end, "__zeb_heap_internal_access_end", 0x800, void, (), ())                 \
    X(STUB, __zeb_heap_record_memory_growth_begin, "__zeb_heap_record_memory_growth_begin", 0x800, void, (), ())   \
    X(STUB, __zeb_heap_record_memory_growth_end, "__zeb_heap_record_memory_growth_end", 0x800, void, (), ())       \
    X(STUB, __zeb_heap_reset_detection, "__zeb_heap_reset_detection", 0x800, void, (unsigned mask), (mask))        \
    X(STUB, __zeb_heap_record, "__zeb_heap_record", 0x800, void, (unsigned mask), (mask))                          \
    X(STUB, __zeb_id_create, "__zeb_id_create", 0x1000, void, (const __zeb_domain* domain, __zeb_id id),           \
      (domain, id))                                                                                                \
    X(STUB, __zeb_id_destroy, "__zeb_id_destroy", 0x1000, void, (const __zeb_domain* domain, __zeb_id id),         \
      (domain, id))                                                                                                \
    X(STUB, __zeb_get_timestamp, "__zeb_get_timestamp", 0x1000, std::uint64_t, (), ())                             \
    X(STUB, __zeb_region_begin, "__zeb_region_begin", 0x1000, void,                                                \
      (const __zeb_domain* domain, __zeb_id id, __zeb_id parent, __zeb_string_handle* name),                       \
      (domain, id, parent, name))                                                                                  \
    X(STUB, __zeb_region_end, "__zeb_region_end", 0x1000, void, (const __zeb_domain* domain, __zeb_id id),         \
      (domain, id))                                                                                                \
    X(STUB, __zeb_frame_begin_v3, "__zeb_frame_begin_v3", 0x1000, void, (const __zeb_domain* domain, __zeb_id* id), \
      (domain, id))                                                                                                \
    X(STUB, __zeb_frame_end_v3, "__zeb_frame_end_v3", 0x1000, void, (const __zeb_domain* domain, __zeb_id* id),    \
      (domain, id))                                                                                                \
    X(STUB, __zeb_frame_submit_v3, "__zeb_frame_submit_v3", 0x1000, void,                                          \
      (const __zeb_domain* domain, __zeb_id* id, std::uint64_t begin, std::uint64_t end), (domain, id, begin, end)) \
    X(STUB, __zeb_task_group, "__zeb_task_group", 0x1000, void,                                                    \
      (const __zeb_domain* domain, __zeb_id id, __zeb_id parent, __zeb_string_handle* name),                       \
      (domain, id, parent, name))                                                                                  \
    X(STUB, __zeb_task_begin, "__zeb_task_begin", 0x1000, void,                                                    \
      (const __zeb_domain* domain, __zeb_id id, __zeb_id parent, __zeb_string_handle* name),                       \
      (domain, id, parent, name))                                                                                  \
    X(STUB, __zeb_task_begin_fn, "__zeb_task_begin_fn", 0x1000, void,                                              \
      (const __zeb_domain* domain, __zeb_id id, __zeb_id parent, void* function), (domain, id, parent, function))   \
    X(STUB, __zeb_task_end, "__zeb_task_end", 0x1000, void, (const __zeb_domain* domain), (domain))                \
    X(STUB, __zeb_counter_inc_v3, "__zeb_counter_inc_v3", 0x1000, void,                                            \
      (const __zeb_domain* domain, __zeb_string_handle* name), (domain, name))                                     \
    X(STUB, __zeb_counter_inc_delta_v3, "__zeb_counter_inc_delta_v3", 0x1000, void,                                \
      (const __zeb_domain* domain, __zeb_string_handle* name, std::uint64_t delta), (domain, name, delta))         \
    X(STUB, __zeb_counter_dec_v3, "__zeb_counter_dec_v3", 0x1000, void,                                            \
      (const __zeb_domain* domain, __zeb_string_handle* name), (domain, name))                                     \
    X(STUB, __zeb_counter_dec_delta_v3, "__zeb_counter_dec_delta_v3", 0x1000, void,                                \
      (const __zeb_domain* domain, __zeb_string_handle* name, std::uint64_t delta), (domain, name, delta))         \
    X(STUB, __zeb_marker, "__zeb_marker", 0x1000, void,                                                            \
      (const __zeb_domain* domain, __zeb_id id, __zeb_string_handle* name, int scope), (domain, id, name, scope))  \
    X(STUB, __zeb_metadata_add, "__zeb_metadata_add", 0x1000, void,                                                \
      (const __zeb_domain* domain, __zeb_id id, __zeb_string_handle* key, int type, std::size_t count,             \
       void* data),                                                                                                \
      (domain, id, key, type, count, data))                                                                        \
    X(STUB, __zeb_metadata_str_addA, "__zeb_metadata_str_addA", 0x1000, void,                                      \
      (const __zeb_domain* domain, __zeb_id id, __zeb_string_handle* key, const char* data, std::size_t length),   \
      (domain, id, key, data, length))                                                                             \
    X(STUB, __zeb_metadata_str_addW, "__zeb_metadata_str_addW", 0x1000, void,                                      \
      (const __zeb_domain* domain, __zeb_id id, __zeb_string_handle* key, const wchar_t* data,                     \
       std::size_t length),                                                                                        \
      (domain, id, key, data, length))                                                                             \
    X(STUB, __zeb_relation_add_to_current, "__zeb_relation_add_to_current", 0x1000, void,                          \
      (const __zeb_domain* domain, int relation, __zeb_id tail), (domain, relation, tail))                         \
    X(STUB, __zeb_relation_add, "__zeb_relation_add", 0x1000, void,                                                \
      (const __zeb_domain* domain, __zeb_id head, int relation, __zeb_id tail), (domain, head, relation, tail))    \
    X(STUB, __zeb_event_createA, "__zeb_event_createA", 0x9, int, (const char* name, int length), (name, length))  \
    X(STUB, __zeb_event_createW, "__zeb_event_createW", 0x9, int, (const wchar_t* name, int length),               \
      (name, length))                                                                                              \
    X(STUB, __zeb_event_start, "__zeb_event_start", 0x9, int, (int event), (event))                                \
    X(STUB, __zeb_event_end, "__zeb_event_end", 0x9, int, (int event), (event))                                    \
    X(STUB, __zeb_sync_set_nameA, "__zeb_sync_set_nameA", 0x31, void,                                              \
      (void* object, const char* type, const char* name, int attribute), (object, type, name, attribute))          \
    X(STUB, __zeb_sync_set_nameW, "__zeb_sync_set_nameW", 0x31, void,                                              \
      (void* object, const wchar_t* type, const wchar_t* name, int attribute), (object, type, name, attribute))    \
    X(STUB, __zeb_notify_sync_nameA, "__zeb_notify_sync_nameA", 0x31, void,                                        \
      (void* object, const char* type, const char* name, int attribute), (object, type, name, attribute))          \
    X(STUB, __zeb_notify_sync_nameW, "__zeb_notify_sync_nameW", 0x31, void,                                        \
      (void* object, const wchar_t* type, const wchar_t* name, int attribute), (object, type, name, attribute))    \
    X(STUB, __zeb_notify_sync_prepare, "__zeb_notify_sync_prepare", 0x31, void, (void* object), (object))          \
    X(STUB, __zeb_notify_sync_cancel, "__zeb_notify_sync_cancel", 0x31, void, (void* object), (object))            \
    X(STUB, __zeb_notify_sync_acquired, "__zeb_notify_sync_acquired", 0x31, void, (void* object), (object))        \
    X(STUB, __zeb_notify_sync_releasing, "__zeb_notify_sync_releasing", 0x31, void, (void* object), (object))      \
    X(STUB, __zeb_memory_read, "__zeb_memory_read", 0x1, void, (void* address, std::size_t size), (address, size)) \
    X(STUB, __zeb_memory_write, "__zeb_memory_write", 0x1, void, (void* address, std::size_t size),                \
      (address, size))                                                                                             \
    X(STUB, __zeb_memory_update, "__zeb_memory_update", 0x1, void, (void* address, std::size_t size),              \
      (address, size))                                                                                             \
    X(STUB, __zeb_state_get, "__zeb_state_get", 0x1, int, (), ())                                                  \
    X(STUB, __zeb_state_set, "__zeb_state_set", 0x1, int, (int state), (state))                                    \
    X(STUB, __zeb_obj_mode_set, "__zeb_obj_mode_set", 0x1, int, (int property, int mode), (property, mode))        \
    X(STUB, __zeb_thr_mode_set, "__zeb_thr_mode_set", 0x1, int, (int property, int mode), (property, mode))        \
    X(STUB, __zeb_frame_createA, "__zeb_frame_createA", 0x200, void*, (const char* name), (name))                  \
    X(STUB, __zeb_frame_createW, "__zeb_frame_createW", 0x200, void*, (const wchar_t* name), (name))               \
    X(STUB, __zeb_frame_begin, "__zeb_frame_begin", 0x200, void, (void* frame), (frame))                           \
    X(STUB, __zeb_frame_end, "__zeb_frame_end", 0x200, void, (void* frame), (frame))                               \
    X(STUB, __zeb_counter_destroy, "__zeb_counter_destroy", 0x100, void, (__zeb_counter* counter), (counter))      \
    X(STUB, __zeb_counter_inc, "__zeb_counter_inc", 0x100, void, (__zeb_counter* counter), (counter))              \
    X(STUB, __zeb_counter_inc_delta, "__zeb_counter_inc_delta", 0x100, void,                                       \
      (__zeb_counter* counter, std::uint64_t delta), (counter, delta))                                             \
    X(STUB, __zeb_counter_dec, "__zeb_counter_dec", 0x100, void, (__zeb_counter* counter), (counter))              \
    X(STUB, __zeb_counter_dec_delta, "__zeb_counter_dec_delta", 0x100, void,                                       \
      (__zeb_counter* counter, std::uint64_t delta), (counter, delta))                                             \
    X(STUB, __zeb_counter_set_value, "__zeb_counter_set_value", 0x100, void, (__zeb_counter* counter, void* value), \
      (counter, value))                                                                                            \
    X(STUB, __zeb_counter_set_value_ex, "__zeb_counter_set_value_ex", 0x100, void,                                 \
      (__zeb_counter* counter, void* clock, std::uint64_t timestamp, void* value),                                 \
      (counter, clock, timestamp, value))                                                                          \
    X(STUB, __zeb_mark_createA, "__zeb_mark_createA", 0x8, int, (const char* name), (name))                        \
    X(STUB, __zeb_mark_createW, "__zeb_mark_createW", 0x8, int, (const wchar_t* name), (name))                     \
    X(STUB, __zeb_markA, "__zeb_markA", 0x8, int, (int mark, int parameter, const char* text),                     \
      (mark, parameter, text))                                                                                     \
    X(STUB, __zeb_markW, "__zeb_markW", 0x8, int, (int mark, int parameter, const wchar_t* text),                  \
      (mark, parameter, text))                                                                                     \
    X(STUB, __zeb_mark_off, "__zeb_mark_off", 0x8, int, (int mark), (mark))                                        \
    X(STUB, __zeb_mark_globalA, "__zeb_mark_globalA", 0x8, int, (int mark, int parameter, const char* text),       \
      (mark, parameter, text))                                                                                     \
    X(STUB, __zeb_mark_globalW, "__zeb_mark_globalW", 0x8, int, (int mark, int parameter, const wchar_t* text),    \
      (mark, parameter, text))                                                                                     \
    X(STUB, __zeb_mark_global_off, "__zeb_mark_global_off", 0x8, int, (int mark), (mark))                          \
    X(STUB, __zeb_stack_caller_create, "__zeb_stack_caller_create", 0x400, void*, (), ())                          \
    X(STUB, __zeb_stack_caller_destroy, "__zeb_stack_caller_destroy", 0x400, void, (void* caller), (caller))       \
    X(STUB, __zeb_stack_callee_enter, "__zeb_stack_callee_enter", 0x400, int, (void* caller), (caller))            \
    X(STUB, __zeb_stack_callee_leave, "__zeb_stack_callee_leave", 0x400, void, (int callee), (callee))             \
    X(STUB, __zeb_clock_domain_create, "__zeb_clock_domain_create", 0x1000, void*, (void* read_clock, void* data), \
      (read_clock, data))                                                                                          \
    X(STUB, __zeb_clock_domain_reset, "__zeb_clock_domain_reset", 0x1000, void, (), ())                            \
    X(STUB, __zeb_id_create_ex, "__zeb_id_create_ex", 0x1000, void,                                                \
      (const __zeb_domain* domain, void* clock, std::uint64_t timestamp, __zeb_id id),                             \
      (domain, clock, timestamp, id))                                                                              \
    X(STUB, __zeb_id_destroy_ex, "__zeb_id_destroy_ex", 0x1000, void,                                              \
      (const __zeb_domain* domain, void* clock, std::uint64_t timestamp, __zeb_id id),                             \
      (domain, clock, timestamp, id))                                                                              \
    X(STUB, __zeb_task_begin_ex, "__zeb_task_begin_ex", 0x1000, void,                                              \
      (const __zeb_domain* domain, void* clock, std::uint64_t timestamp, __zeb_id id, __zeb_id parent,             \
       __zeb_string_handle* name),                                                                                 \
      (domain, clock, timestamp, id, parent, name))                                                                \
    X(STUB, __zeb_task_begin_fn_ex, "__zeb_task_begin_fn_ex", 0x1000, void,                                        \
      (const __zeb_domain* domain, void* clock, std::uint64_t timestamp, __zeb_id id, __zeb_id parent,             \
       void* function),                                                                                            \
      (domain, clock, timestamp, id, parent, function))                                                            \
    X(STUB, __zeb_task_end_ex, "__zeb_task_end_ex", 0x1000, void,                                                  \
      (const __zeb_domain* domain, void* clock, std::uint64_t timestamp), (domain, clock, timestamp))              \
    X(STUB, __zeb_task_begin_overlapped, "__zeb_task_begin_overlapped", 0x1000, void,                              \
      (const __zeb_domain* domain, __zeb_id id, __zeb_id parent, __zeb_string_handle* name),                       \
      (domain, id, parent, name))                                                                                  \
    X(STUB, __zeb_task_begin_overlapped_ex, "__zeb_task_begin_overlapped_ex", 0x1000, void,                        \
      (const __zeb_domain* domain, void* clock, std::uint64_t timestamp, __zeb_id id, __zeb_id parent,             \
       __zeb_string_handle* name),                                                                                 \
      (domain, clock, timestamp, id, parent, name))                                                                \
    X(STUB, __zeb_task_end_overlapped, "__zeb_task_end_overlapped", 0x1000, void,                                  \
      (const __zeb_domain* domain, __zeb_id id), (domain, id))                                                     \
    X(STUB, __zeb_task_end_overlapped_ex, "__zeb_task_end_overlapped_ex", 0x1000, void,                            \
      (const __zeb_domain* domain, void* clock, std::uint64_t timestamp, __zeb_id id),                             \
      (domain, clock, timestamp, id))                                                                              \
    X(STUB, __zeb_marker_ex, "__zeb_marker_ex", 0x1000, void,                                                      \
      (const __zeb_domain* domain, void* clock, std::uint64_t timestamp, __zeb_id id, __zeb_string_handle* name,   \
       int scope),                                                                                                 \
      (domain, clock, timestamp, id, name, scope))                                                                 \
    X(STUB, __zeb_metadata_add_with_scope, "__zeb_metadata_add_with_scope", 0x1000, void,                          \
      (const __zeb_domain* domain, int scope, __zeb_string_handle* key, int type, std::size_t count, void* data),   \
      (domain, scope, key, type, count, data))                                                                     \
    X(STUB, __zeb_metadata_str_add_with_scopeA, "__zeb_metadata_str_add_with_scopeA", 0x1000, void,                \
      (const __zeb_domain* domain, int scope, __zeb_string_handle* key, const char* data, std::size_t length),     \
      (domain, scope, key, data, length))                                                                          \
    X(STUB, __zeb_metadata_str_add_with_scopeW, "__zeb_metadata_str_add_with_scopeW", 0x1000, void,                \
      (const __zeb_domain* domain, int scope, __zeb_string_handle* key, const wchar_t* data, std::size_t length),  \
      (domain, scope, key, data, length))                                                                          \
    X(STUB, __zeb_relation_add_to_current_ex, "__zeb_relation_add_to_current_ex", 0x1000, void,                    \
      (const __zeb_domain* domain, void* clock, std::uint64_t timestamp, int relation, __zeb_id tail),             \
      (domain, clock, timestamp, relation, tail))                                                                  \
    X(STUB, __zeb_relation_add_ex, "__zeb_relation_add_ex", 0x1000, void,                                          \
      (const __zeb_domain* domain, void* clock, std::uint64_t timestamp, __zeb_id head, int relation,              \
       __zeb_id tail),                                                                                             \
      (domain, clock, timestamp, head, relation, tail))                                                            \
    X(STUB, __zeb_track_group_create, "__zeb_track_group_create", 0x1000, void*,                                   \
      (__zeb_string_handle* name, int type), (name, type))                                                         \
    X(STUB, __zeb_track_create, "__zeb_track_create", 0x1000, void*,                                               \
      (void* group, __zeb_string_handle* name, int type), (group, name, type))                                     \
    X(STUB, __zeb_set_track, "__zeb_set_track", 0x1000, void, (void* track), (track))                              \
    X(STUB, __zeb_api_version, "__zeb_api_version", 0xFFFFFFFE, const char*, (), ())                               \
    X(STUB, __zeb_av_saveA, "__zeb_av_saveA", 0x4000, int,                                                         \
      (void* data, int rank, const int* dimensions, int type, const char* file, int column_order),                 \
      (data, rank, dimensions, type, file, column_order))                                                          \
    X(STUB, __zeb_av_saveW, "__zeb_av_saveW", 0x4000, int,                                                         \
      (void* data, int rank, const int* dimensions, int type, const wchar_t* file, int column_order),              \
      (data, rank, dimensions, type, file, column_order))                                                          \
    X(STUB, __zeb_module_loadA, "__zeb_module_loadA", 0, void, (void* start, void* end, const char* path),         \
      (start, end, path))                                                                                          \
    X(STUB, __zeb_module_loadW, "__zeb_module_loadW", 0, void, (void* start, void* end, const wchar_t* path),      \
      (start, end, path))
