/* Machine-level probes of the calling conventions of the 32-bit DLLs
 * (i386, GNU assembler, AT&T syntax; cdecl entry points for the test).
 *
 * int32_t probe_stack_call(void *fn, const uint32_t *args, int32_t count, uint32_t *eax_out)
 *   Pushes args[count-1] .. args[0] (so args[0] ends up first), calls fn
 *   through the plain pointer and returns ESP after the call minus ESP before
 *   the pushes: 0 when the callee removed its arguments (stdcall), -4*count
 *   when it left them (cdecl). EAX after the call goes to *eax_out.
 *
 * int32_t probe_register_call(void *fn, uint32_t eax, uint32_t edx)
 *   Calls fn with EAX and EDX loaded and nothing pushed; returns the ESP
 *   change over the call: 0 for the register convention, +8 when the callee
 *   removed two stack arguments that were never there.
 *
 * probe_score_callback: a TScoreCallback2 of the tennis decoder written out
 *   by hand: it records ESP at entry (probe_callback_esp), its first two
 *   arguments (probe_callback_index, probe_callback_user) and the number of
 *   calls (probe_callback_calls), then removes its eight arguments itself
 *   (ret $32), as the standard convention wants. A caller that removed them
 *   again would run on with a corrupt stack.
 */
        .text

        .globl  _probe_stack_call
_probe_stack_call:
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movl    12(%ebp), %esi          /* args */
        movl    16(%ebp), %ecx          /* count */
        movl    %esp, %edi              /* ESP before the pushes (callee-saved) */
        testl   %ecx, %ecx
        jz      2f
1:      pushl   -4(%esi,%ecx,4)
        decl    %ecx
        jnz     1b
2:      movl    8(%ebp), %eax
        call    *%eax
        movl    20(%ebp), %ecx
        movl    %eax, (%ecx)
        movl    %esp, %eax
        subl    %edi, %eax
        movl    %edi, %esp
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        ret

        .globl  _probe_register_call
_probe_register_call:
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movl    %esp, %edi
        movl    8(%ebp), %ecx           /* fn */
        movl    12(%ebp), %eax
        movl    16(%ebp), %edx
        call    *%ecx
        movl    %esp, %eax
        subl    %edi, %eax
        movl    %edi, %esp
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        ret

        .globl  _probe_score_callback
_probe_score_callback:
        movl    %esp, _probe_callback_esp
        movl    4(%esp), %eax
        movl    %eax, _probe_callback_index
        movl    8(%esp), %eax
        movl    %eax, _probe_callback_user
        incl    _probe_callback_calls
        ret     $32

        .data
        .globl  _probe_callback_esp, _probe_callback_index, _probe_callback_user, _probe_callback_calls
_probe_callback_esp:    .long 0
_probe_callback_index:  .long 0
_probe_callback_user:   .long 0
_probe_callback_calls:  .long 0
